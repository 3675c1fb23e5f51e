#pragma once

class QWidget;

namespace korvex {

// Keeps a window out of the task bar and the pager. Qt asks no X11 window
// manager for that (EWMH _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER) for
// any window type; on other window systems this does nothing. Call it each
// time before the window is shown: a window manager drops those states when
// the window is hidden.
class TaskBarHint {
public:
    static void SkipTaskBar(QWidget& window);
};

} // namespace korvex
