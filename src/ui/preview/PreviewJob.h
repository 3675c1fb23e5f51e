#pragma once

#include "format/ArchiveFile.h"
#include "media/BlockBytes.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvex {

namespace media {
class VideoDecoder;
class SoundDecoder;
} // namespace media

// One block's preview, shared by the window and its worker: what to decode,
// and the cancel that reaches the decoder under way from the window's
// thread at once.
class PreviewJob {
public:
    // A block that may be a palette, for the raw picture view.
    // Its range was checked against the archive's size.
    struct PaletteBlock {
        std::string Name; // as the archive spells it, for its extension
        QString Shown;
        int64_t Start = 0;
        int64_t Size = 0;
    };

    uint64_t Generation = 0;
    int32_t Block = 0;
    std::string Name;
    media::BlockBytes Bytes;
    // The archive the palette blocks are read from, on the worker's thread
    // only once the job is handed over.
    std::shared_ptr<ArchiveFile> Archive;
    std::vector<PaletteBlock> PaletteBlocks;

    // Stops the decoder under way, and every later call on this job.
    void Cancel();
    bool IsCancelled() const { return cancelled_.load(); }

    // The worker registers its decoders while they live; null to forget.
    void Use(media::VideoDecoder* video, media::SoundDecoder* sound);

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    media::VideoDecoder* video_ = nullptr;
    media::SoundDecoder* sound_ = nullptr;
};

} // namespace korvex
