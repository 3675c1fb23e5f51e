/*
 * Presents a PercentLabel to assistive technology as static text, through a factory that Install
 * registers once and that answers null for other classes.
 */
#include "ui/accessibility/PercentLabelAccessible.h"

#include "ui/widgets/PercentLabel.h"

namespace korvex {

namespace {

QAccessibleInterface* Create(const QString& className, QObject* object) {
    if (className == QLatin1String(PercentLabel::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new PercentLabelAccessible(static_cast<PercentLabel*>(object));
    }
    return nullptr;
}

} // namespace

PercentLabelAccessible::PercentLabelAccessible(PercentLabel* label)
    : QAccessibleWidget(label, QAccessible::StaticText) {}

void PercentLabelAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&Create);
        return true;
    }();
    (void)installed;
}

QString PercentLabelAccessible::text(QAccessible::Text kind) const {
    // Name and value are both the label's current text, read at each call, so they cannot drift
    // from what the label holds; an accessible name set on the widget is not used here.
    if (kind == QAccessible::Name || kind == QAccessible::Value) {
        return static_cast<const PercentLabel*>(widget())->text();
    }
    return QAccessibleWidget::text(kind);
}

} // namespace korvex
