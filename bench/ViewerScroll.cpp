/*
 * Opens a viewer, waits for its first paint, then times forced repaints while scrolling, and
 * reports the figures from the child process. The resident size is taken and the peak reset before
 * opening, so the growth covers opening and scrolling together.
 */
#include "ViewerScroll.h"

#include "ChildRun.h"
#include "Memory.h"
#include "PaintWatch.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace korvex::bench {

int ViewerScroll::Run() const {
    const int64_t before = Memory::Resident();
    Memory::ResetPeak();
    QElapsedTimer clock;
    clock.start();
    QWidget* viewer = open();
    auto* area = viewer != nullptr ? viewer->findChild<QAbstractScrollArea*>(view) : nullptr;
    if (area == nullptr) {
        std::fprintf(stderr, "%s\n", noView);
        return 1;
    }
    PaintWatch painted(*area->viewport());
    // Events are processed here because the paint arrives through the event loop; the wait ends at
    // waitMs even without one.
    while (!painted.Painted() && clock.elapsed() < waitMs) {
        QCoreApplication::processEvents();
    }
    const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    QScrollBar* bar = area->verticalScrollBar();
    qint64 slowest = 0;
    qint64 total = 0;
    int steps = 0;
    const auto step = [&](auto&& move) {
        QElapsedTimer stepClock;
        stepClock.start();
        move();
        // repaint() paints before it returns, whereas update() would only queue the work and leave
        // it out of the time.
        area->viewport()->repaint();
        const qint64 took = stepClock.nsecsElapsed();
        slowest = std::max(slowest, took);
        total += took;
        ++steps;
    };
    for (int i = 0; i <= 40; ++i) {
        step([&] {
            // The product is formed in 64 bits: a maximum of 100000000 times 40 would overflow an
            // int.
            bar->setValue(static_cast<int>(static_cast<int64_t>(bar->maximum()) * i / 40));
        });
    }
    // Back to the top for the page steps, outside step() and so not timed itself.
    bar->setValue(0);
    for (int i = 0; i < 40; ++i) {
        step([&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); });
    }
    const int64_t peak = Memory::Peak();
    // A view with nothing to scroll would give meaningless repaint times, so it fails like one
    // that never painted.
    if (!painted.Painted() || bar->maximum() <= 0) {
        std::fprintf(stderr, "%s\n", notPainted);
        return 1;
    }
    ChildRun::Report({{"seconds", shown},
                      {"scroll_ms_mean", static_cast<double>(total) / steps / 1e6},
                      {"scroll_ms_max", static_cast<double>(slowest) / 1e6},
                      {"rss_growth_bytes", static_cast<double>(peak - before)},
                      {"peak_rss_bytes", static_cast<double>(peak)}});
    return 0;
}

} // namespace korvex::bench
