#pragma once

#include "ui/x11/WindowXEvents.h"

#include <QMargins>

class QWidget;

namespace korvex {

// The one watcher of a top-level window's window-system events, which the
// desktop helpers (the task-bar state, the activation once on screen, the
// frame, the Motif hints, the focus) listen to instead of filtering the
// window's events each on their own: Qt's events of the window and its
// handle, and the X server's focus and map events for it. Made on first
// use, a child of the window.
class WindowWatcher : public WindowXEvents {
    Q_OBJECT
public:
    ~WindowWatcher() override;

    static WindowWatcher& Of(QWidget& window);

    // Whether the window is on screen since it was last shown: the window
    // manager has mapped it and the server has exposed it.
    bool OnScreen() const { return onScreen_; }
    // The frame as the window system reports it now (none before the window
    // is created or taken on by the window manager).
    static QMargins FrameOf(const QWidget& window);

signals:
    // The window is being shown and is not mapped yet: the moment for
    // properties the window manager reads when it takes the window on.
    void AboutToMap();
    // The window is on screen after a showing: at every expose of it, the
    // first one after the window manager mapped it and each one after.
    void Exposed();
    // The window is being hidden.
    void Hidden();
    // The frame drawn around the window became known or changed.
    void FrameChanged(const QMargins& frame);
    // The window's state changed to minimised while it is shown.
    void Minimised();
    // The X server gave the window the keyboard focus (Qt may not know yet).
    void FocusIn();
    // The window manager mapped the window although Qt has hidden it: a map
    // request it carried out only after the window was hidden again.
    void MappedWhileHidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool XEvent(void* event, std::uint32_t window) override;

private:
    explicit WindowWatcher(QWidget& window);
    void CheckFrame();

    QMargins frame_;
    bool onScreen_ = false;
    bool watchingHandle_ = false;
};

} // namespace korvex
