#include "ui/widgets/ProgressBar.h"

#include "ui/accessibility/ProgressBarAccessible.h"
#include "ui/list/RepaintThrottle.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>

#include <cmath>

namespace korvex {

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent), throttle_(new RepaintThrottle(*this)) {
    ProgressBarAccessible::Install();
}

void ProgressBar::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    value_ = std::clamp(value_, static_cast<float>(minimum_), static_cast<float>(maximum_));
    update();
}

void ProgressBar::setValue(float value) {
    if (!(value >= static_cast<float>(minimum_) && value <= static_cast<float>(maximum_))) {
        return;
    }
    if (value == value_) {
        return;
    }
    value_ = value;
    throttle_->Changed();
    // At most once per whole percent during an operation, as the value
    // changes no more often.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, static_cast<double>(value_));
        QAccessible::updateAccessibility(&event);
    }
}

QSize ProgressBar::sizeHint() const {
    return {160, 20};
}

void ProgressBar::paintEvent(QPaintEvent*) {
    // A flat, continuous bar in the palette's colours: a framed groove and
    // the share done filled in. Cheap to draw, so it never slows a load.
    throttle_->Painted();
    QPainter painter(this);
    const QRect groove = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRect(groove);
    const int span = maximum_ - minimum_;
    if (span <= 0) {
        return;
    }
    const QRect inside = groove.adjusted(2, 2, -1, -1);
    const double share = (static_cast<double>(value_) - minimum_) / span;
    const int filled = static_cast<int>(std::lround(inside.width() * share));
    if (filled > 0) {
        painter.fillRect(QRect(inside.left(), inside.top(), filled, inside.height()),
                         palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                         QPalette::Highlight));
    }
}

} // namespace korvex
