#include "ui/desktop/KeyboardReturn.h"

#include "ui/x11/X11Focus.h"

#include <QEvent>
#include <QWidget>

namespace korvex {

namespace {

// The window that gets the keyboard back: the owner, when it is on screen.
QWidget* Owner(const QWidget& window) {
    QWidget* parent = window.parentWidget();
    if (parent == nullptr) {
        return nullptr;
    }
    QWidget* owner = parent->window();
    return owner->isVisible() && !owner->isMinimized() ? owner : nullptr;
}

} // namespace

KeyboardReturn::KeyboardReturn(QWidget& window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
}

void KeyboardReturn::BeforeHiding(QWidget& window) {
    if (!window.testAttribute(Qt::WA_WState_Created) ||
        (!X11Focus::Holds(window) && !X11Focus::Unowned())) {
        return;
    }
    if (const QWidget* owner = Owner(window)) {
        X11Focus::Give(*owner);
    }
}

void KeyboardReturn::KeepWithOwner(QWidget& window) {
    const QWidget* owner = Owner(window);
    if (!window.testAttribute(Qt::WA_WState_Created) || owner == nullptr) {
        return;
    }
    if (X11Focus::Holds(window) || X11Focus::Holds(*owner) || X11Focus::Unowned()) {
        X11Focus::Give(*owner);
    }
}

void KeyboardReturn::AfterHiding(QWidget& window) {
    // The server has reverted the keyboard to none if the window still held
    // it (the window manager may have given it the keyboard meanwhile).
    if (const QWidget* owner = Owner(window); owner != nullptr && X11Focus::Unowned()) {
        X11Focus::Give(*owner);
    }
}

bool KeyboardReturn::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || !window_.isWindow()) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::WindowDeactivate && window_.isHidden()) {
        // Qt gives up the window's activation as it hides it, before it
        // unmaps it: the keyboard can still go straight to the owner.
        BeforeHiding(window_);
    } else if (event->type() == QEvent::Hide) {
        // Sent once the window is unmapped.
        AfterHiding(window_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvex
