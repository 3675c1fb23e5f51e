/*
 * Decides between updating the widget at once and starting a single-shot timer for the rest of the
 * interval. The widget has to call Painted() from its painting, since the waiting time is measured
 * from there.
 */
#include "ui/list/RepaintThrottle.h"

#include <QWidget>

namespace korvex {

RepaintThrottle::RepaintThrottle(QWidget& widget) : QObject(&widget), widget_(widget) {
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, &widget_, qOverload<>(&QWidget::update));
}

void RepaintThrottle::Changed() {
    if (!sincePaint_.isValid() || sincePaint_.elapsed() >= Interval || !widget_.isVisible()) {
        widget_.update();
    } else if (!pending_.isActive()) {
        pending_.start(static_cast<int>(Interval - sincePaint_.elapsed()));
    }
}

} // namespace korvex
