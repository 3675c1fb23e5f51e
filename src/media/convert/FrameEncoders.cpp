#include "media/convert/FrameEncoders.h"

#include "media/convert/RgbPngWriter.h"

#include <algorithm>
#include <sched.h>

namespace korvex::media {

namespace {

// The raw frames in flight take at most this much memory, unless one frame
// alone is larger.
constexpr int64_t FrameBudget = 256LL * 1024 * 1024;

} // namespace

FrameEncoders::FrameEncoders(int threads, std::size_t depth)
    : depth_(std::max<std::size_t>(1, depth)) {
    const int count = std::max(1, threads);
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        threads_.emplace_back([this] { Work(); });
    }
}

FrameEncoders::~FrameEncoders() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

int FrameEncoders::ThreadsAvailable(int max) {
    int count = 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        count = CPU_COUNT(&set);
    } else {
        count = static_cast<int>(std::thread::hardware_concurrency());
    }
    return std::clamp(count, 1, std::max(1, max));
}

std::size_t FrameEncoders::DepthFor(int threads, int width, int height) {
    // An indexed frame is a byte a pixel; the RGB rows the encoder makes of
    // it and its PNG file take up to three more.
    const int64_t frame = std::max<int64_t>(1, static_cast<int64_t>(width) * height * 4);
    const int64_t fit = std::max<int64_t>(1, FrameBudget / frame);
    return static_cast<std::size_t>(std::clamp<int64_t>(fit, 1, 2 * std::max(1, threads)));
}

std::size_t FrameEncoders::InFlight() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(pushed_ - taken_);
}

bool FrameEncoders::NextReady() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return encoded_.count(taken_) != 0;
}

bool FrameEncoders::Push(VideoFrame& frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Only the caller takes frames, so waiting here for room would never
    // end: it is told to take one first.
    if (static_cast<std::size_t>(pushed_ - taken_) >= depth_) {
        return false;
    }
    queue_.emplace_back(pushed_++, std::move(frame));
    lock.unlock();
    work_.notify_one();
    return true;
}

bool FrameEncoders::Take(std::string& png, MediaOutcome& outcome) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ == pushed_) {
        return false;
    }
    done_.wait(lock, [this] { return encoded_.count(taken_) != 0; });
    auto found = encoded_.find(taken_);
    png = std::move(found->second.Png);
    outcome = std::move(found->second.Outcome);
    encoded_.erase(found);
    ++taken_;
    return true;
}

void FrameEncoders::Work() {
    RgbPngWriter writer;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        std::pair<int64_t, VideoFrame> job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        Encoded encoded;
        encoded.Outcome = writer.Encode(job.second, encoded.Png);
        // The raw frame goes before the lock is taken again.
        job.second = VideoFrame();
        lock.lock();
        encoded_.emplace(job.first, std::move(encoded));
        done_.notify_all();
    }
}

} // namespace korvex::media
