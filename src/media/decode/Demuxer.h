#pragma once

#include "media/BlockBytes.h"
#include "media/MediaOutcome.h"
#include "media/MediaType.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct AVFormatContext;
struct AVIOContext;

namespace korvex::media {

// FFmpeg's demuxer for one block, reading the block through a custom
// AVIOContext: read and seek callbacks on BlockBytes (AVSEEK_SIZE answered
// with the block's size), a 32 KiB buffer, and an interrupt callback that
// stops any wait once Cancel() is called.
class Demuxer {
public:
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    // Opens the demuxer of format (one of the video, audio and picture
    // formats) and reads the streams' parameters.
    // cancel, when given, is shared with the caller: setting it from any
    // thread cancels as Cancel() does.
    static MediaOutcome Open(const BlockBytes& bytes, MediaFormat format,
                             std::unique_ptr<Demuxer>& demuxer,
                             std::shared_ptr<std::atomic<bool>> cancel = nullptr);

    AVFormatContext* Context() const { return context_; }
    const BlockBytes& Bytes() const { return bytes_; }
    MediaFormat Format() const { return format_; }

    // From any thread: the next read or wait fails with AVERROR_EXIT.
    void Cancel() { cancelled_->store(true); }
    bool Cancelled() const { return cancelled_->load(); }

    static constexpr int BufferSize = 32 * 1024;

private:
    Demuxer() = default;
    static int Read(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    static int Interrupted(void* opaque);

    BlockBytes bytes_;
    MediaFormat format_ = MediaFormat::Unknown;
    int64_t position_ = 0;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* context_ = nullptr;
};

} // namespace korvex::media
