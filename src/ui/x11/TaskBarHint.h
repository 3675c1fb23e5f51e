#pragma once

#include <QObject>

class QWidget;

namespace korvex {

// Keeps a window out of the task bar and the pager. Qt asks no X11 window
// manager for that (EWMH _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER) for
// any window type; on other window systems this does nothing. The states go
// on the window before each showing, and are asked for once more when it is
// on screen: a window manager drops them when the window is hidden, and may
// do so only after the next showing has begun.
class TaskBarHint : public QObject {
    Q_OBJECT
public:
    explicit TaskBarHint(QWidget& window);

private:
    void SetBeforeShowing();
    void AskWhenShown();

    QWidget& window_;
};

} // namespace korvex
