#pragma once

#include <QString>

#include <QtGlobal>

#include <functional>

class QWidget;

namespace korvex::bench {

// A viewer's opening and scrolling, measured in a child: the time from open
// to the first paint of the scroll area named view in the window that open
// returns, the growth of the peak resident size meanwhile, and the repaint
// after each of 41 jumps through the content and 40 page steps. Reports
// seconds, scroll_ms_mean, scroll_ms_max, rss_growth_bytes and
// peak_rss_bytes.
struct ViewerScroll {
    // Opens the viewer; its window, or nullptr.
    std::function<QWidget*()> open;
    QString view;
    // The longest wait for the first paint.
    qint64 waitMs = 60000;
    // The messages when there is no such view, and when it did not paint a
    // view that scrolls.
    const char* noView = "";
    const char* notPainted = "";

    // Measures and reports: 0, or 1 with the message.
    int Run() const;
};

} // namespace korvex::bench
