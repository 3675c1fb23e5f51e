#pragma once

#include <QObject>

class QWidget;

namespace korvex {

// Gives the keyboard back to a secondary window's owner (the main window)
// through the X server the moment the window goes. Asked through the window
// manager (QWidget::activateWindow), the owner gets it only once the window
// manager has dealt with the window's going and with the request; until
// then the keyboard is with no window, or with one of the window manager's,
// and a key typed meanwhile is lost, although Qt may already take the owner
// as active. The window manager learns of the change from the server as
// from any focus change of a program between its own windows. On other
// window systems this does nothing.
class KeyboardReturn : public QObject {
    Q_OBJECT
public:
    // For a window whose hiding the program does not control (a dialog that
    // closes itself): as it is hidden, the owner takes the keyboard it held
    // (or, after the window is gone, the keyboard that went to no window).
    // A child of the window.
    explicit KeyboardReturn(QWidget& window);

    // Before the program hides or withdraws the window: when it holds the
    // keyboard (or no program's window does, as while the window manager
    // moves it), the owner takes it now, so it never passes through no
    // window at all.
    static void BeforeHiding(QWidget& window);

    // Before the program withdraws a window that the window manager put on
    // screen after the program had hidden it: the owner takes the keyboard
    // also when it still has it (the window manager may be about to give it
    // to the window), so that a focus request of the window manager's with
    // an earlier time comes too late.
    static void KeepWithOwner(QWidget& window);
    // After the window is unmapped: when the keyboard went with it to no
    // program's window, the owner takes it.
    static void AfterHiding(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
};

} // namespace korvex
