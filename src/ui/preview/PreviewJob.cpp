/*
 * Passes a cancel on to the decoders in use, whichever comes first: Cancel sets the flag before it
 * takes the lock, and Use checks the flag after storing the pointers under that lock.
 */
#include "ui/preview/PreviewJob.h"

#include "media/decode/SoundDecoder.h"
#include "media/decode/VideoDecoder.h"

namespace korvex {

void PreviewJob::Cancel() {
    cancelled_.store(true);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (video_ != nullptr) {
        video_->Cancel();
    }
    if (sound_ != nullptr) {
        sound_->Cancel();
    }
}

// The decoders are not owned here; replace their pointers, with null if need be, before destroying
// them, or Cancel would call a dead object.
void PreviewJob::Use(media::VideoDecoder* video, media::SoundDecoder* sound) {
    const std::lock_guard<std::mutex> lock(mutex_);
    video_ = video;
    sound_ = sound;
    // A cancel that came before the decoder existed.
    if (cancelled_.load()) {
        if (video_ != nullptr) {
            video_->Cancel();
        }
        if (sound_ != nullptr) {
            sound_->Cancel();
        }
    }
}

} // namespace korvex
