#include "ui/desktop/PaintThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace korvex {

namespace {

constexpr int MaxThreads = 4;

} // namespace

void PaintThreads::KeepReady() {
    static bool ready = false;
    if (ready) {
        return;
    }
    ready = true;
    QThreadPool* pool = QThreadPool::globalInstance();
    // Threads never expire, so once made they are there whenever a paint
    // hands work over.
    pool->setExpiryTimeout(-1);
    // Each thread takes its stack and a malloc arena of 64 MiB of address
    // space; four are plenty for the paints of these windows and keep that
    // below 300 MiB on a machine of many cores.
    pool->setMaxThreadCount(std::min(pool->maxThreadCount(), MaxThreads));
    // As many tasks as the pool has threads, each held until all have
    // started: no task can take another's thread, so every thread is made.
    // The semaphores live as long as the last task that uses them.
    const int count = pool->maxThreadCount();
    auto started = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool->start([started, release] {
            started->release();
            release->acquire();
        });
    }
    started->tryAcquire(count, 10000);
    release->release(count);
}

} // namespace korvex
