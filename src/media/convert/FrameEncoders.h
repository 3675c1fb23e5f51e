#pragma once

#include "media/MediaOutcome.h"
#include "media/decode/VideoFrame.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvex::media {

// Encodes a video's frames as RGB PNG files on several threads (an
// RgbPngWriter each) while the caller decodes the next ones, and hands the
// files back in frame order.
// At most Depth() frames are held at once (queued, being encoded, or encoded
// and not yet taken), so a long video never sits in memory whole: Push
// refuses a frame while that many are in flight, and the caller takes the
// next one first.
class FrameEncoders {
public:
    // threads encoders (at least one); depth frames in flight at most (at
    // least one).
    FrameEncoders(int threads, std::size_t depth);
    // Stops the encoders and drops the frames they hold.
    ~FrameEncoders();
    FrameEncoders(const FrameEncoders&) = delete;
    FrameEncoders& operator=(const FrameEncoders&) = delete;

    // The encoders this machine's processors allow (those the process may
    // run on), at most max.
    static int ThreadsAvailable(int max);
    // How many frames of width x height pixels to hold at once with threads
    // encoders: two for each, fewer for pictures so large that they would
    // take more than a fixed budget of memory, never less than one.
    static std::size_t DepthFor(int threads, int width, int height);

    std::size_t Depth() const { return depth_; }
    // The frames pushed and not yet taken.
    std::size_t InFlight() const;
    // Whether the next frame in order is encoded (Take would not wait).
    bool NextReady() const;

    // Queues the next frame in order; false, the frame left as it is, while
    // Depth() frames are in flight.
    bool Push(VideoFrame& frame);
    // Waits for the next frame in order and gives its PNG file, or the
    // encoder's failure. False when no frame is in flight.
    bool Take(std::string& png, MediaOutcome& outcome);

private:
    struct Encoded {
        std::string Png;
        MediaOutcome Outcome;
    };

    void Work();

    const std::size_t depth_;
    mutable std::mutex mutex_;
    std::condition_variable work_; // a frame was queued, or stop
    std::condition_variable done_; // a frame was encoded
    std::deque<std::pair<int64_t, VideoFrame>> queue_;
    std::map<int64_t, Encoded> encoded_;
    int64_t pushed_ = 0; // frames pushed, counted from 0
    int64_t taken_ = 0;  // frames taken
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace korvex::media
