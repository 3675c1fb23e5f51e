/*
 * Sets a flag when the watched widget receives a paint event, through an event filter installed
 * for the object's lifetime.
 */
#include "PaintWatch.h"

#include <QEvent>
#include <QWidget>

namespace korvex::bench {

PaintWatch::PaintWatch(QWidget& widget) : widget_(widget) {
    widget_.installEventFilter(this);
}

PaintWatch::~PaintWatch() {
    widget_.removeEventFilter(this);
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &widget_ && event->type() == QEvent::Paint) {
        painted_ = true;
    }
    // False passes the event on, so the widget still paints.
    return false;
}

} // namespace korvex::bench
