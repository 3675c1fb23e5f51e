/*
 * Stores a new text at once but leaves the repaint to the throttle: setText() reports each real
 * change to it, and paintEvent() reports each painting.
 */
#include "ui/widgets/PercentLabel.h"

#include "ui/accessibility/PercentLabelAccessible.h"
#include "ui/list/RepaintThrottle.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>

namespace korvex {

PercentLabel::PercentLabel(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), throttle_(new RepaintThrottle(*this)) {
    PercentLabelAccessible::Install();
}

void PercentLabel::setText(const QString& text) {
    // The same shared text, as from one table, is told at once.
    if ((text.constData() == text_.constData() && text.size() == text_.size()) || text == text_) {
        return;
    }
    text_ = text;
    throttle_->Changed();
    // The event follows the assignment to text_, so a screen reader that asks in response gets the
    // new text.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void PercentLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QSize PercentLabel::sizeHint() const {
    // Measured for "100%" whatever the current text, so the wanted size stays the same as a figure
    // grows from "5%" to "100%".
    return fontMetrics().size(Qt::TextSingleLine, QStringLiteral("100%")) + QSize(4, 4);
}

void PercentLabel::paintEvent(QPaintEvent*) {
    throttle_->Painted();
    QPainter painter(this);
    style()->drawItemText(&painter, rect(), static_cast<int>(alignment_), palette(), isEnabled(),
                          text_, QPalette::WindowText);
}

} // namespace korvex
