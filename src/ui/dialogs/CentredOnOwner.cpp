#include "ui/dialogs/CentredOnOwner.h"

#include "ui/geometry/FrameWatcher.h"
#include "ui/geometry/Placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace korvex {

CentredOnOwner::CentredOnOwner(QWidget& dialog) : QObject(&dialog), dialog_(dialog) {
    dialog_.installEventFilter(this);
    new FrameWatcher(dialog_, [this](const QMargins& frame) {
        // Once per showing, when the real frame is first known.
        if (!framed_ && !frame.isNull() && dialog_.isVisible()) {
            framed_ = true;
            Centre();
        }
    });
}

bool CentredOnOwner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &dialog_ && event->type() == QEvent::Show) {
        // Qt has placed it by now; the owner's frame stands in for its own.
        framed_ = !FrameWatcher::FrameOf(dialog_).isNull();
        Centre();
    }
    return QObject::eventFilter(watched, event);
}

void CentredOnOwner::Centre() {
    const QWidget* owner = dialog_.parentWidget();
    if (owner == nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            Placement::CentreOn(dialog_, screen->availableGeometry(), nullptr);
        }
        return;
    }
    if (!owner->isVisible()) {
        return;
    }
    owner = owner->window();
    Placement::CentreOn(dialog_, Placement::OuterRect(*owner), owner);
}

} // namespace korvex
