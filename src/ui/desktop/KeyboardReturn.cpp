#include "ui/desktop/KeyboardReturn.h"

#include "ui/desktop/X11Focus.h"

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
    if (!window.testAttribute(Qt::WA_WState_Created) || !X11Focus::Holds(window)) {
        return;
    }
    if (const QWidget* owner = Owner(window)) {
        X11Focus::Give(*owner);
    }
}

bool KeyboardReturn::eventFilter(QObject* watched, QEvent* event) {
    // Sent once the window is unmapped: the server has already reverted the
    // keyboard to the root window if the window held it.
    if (watched == &window_ && event->type() == QEvent::Hide && window_.isWindow()) {
        if (const QWidget* owner = Owner(window_); owner != nullptr && X11Focus::Unowned()) {
            X11Focus::Give(*owner);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvex
