#pragma once

namespace korvex {

// Qt's raster engine hands parts of ordinary paints (fills, blends, image
// conversions of many lines) to QThreadPool::globalInstance() and waits for
// them. Idle threads of that pool end after 30 seconds and are made again on
// demand; when the address space has run out, the new thread cannot be made
// ("QThread::start: Thread creation error"), the part never runs and the
// paint, and with it the window, waits for good. KeepReady makes all of the
// pool's threads once (at most four) and keeps them, so painting never
// needs a new one.
class PaintThreads {
public:
    // Once per process; later calls do nothing.
    static void KeepReady();
};

} // namespace korvex
