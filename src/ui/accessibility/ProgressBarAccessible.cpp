/*
 * Presents a ProgressBar to assistive technology as a read-only value with a range. Install
 * registers the factory, Qt calls it for a widget, and interface_cast then leads from the general
 * interface to the value methods. Value, range and labels are read from the live widgets at each
 * call, so nothing has to be kept in step here.
 */
#include "ui/accessibility/ProgressBarAccessible.h"

#include "ui/widgets/PercentLabel.h"
#include "ui/widgets/ProgressBar.h"

namespace korvex {

namespace {

QAccessibleInterface* Create(const QString& className, QObject* object) {
    if (className == QLatin1String(ProgressBar::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new ProgressBarAccessible(static_cast<ProgressBar*>(object));
    }
    return nullptr;
}

} // namespace

ProgressBarAccessible::ProgressBarAccessible(ProgressBar* bar)
    : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

void ProgressBarAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&Create);
        return true;
    }();
    (void)installed;
}

const ProgressBar* ProgressBarAccessible::Bar() const {
    return static_cast<const ProgressBar*>(widget());
}

void* ProgressBarAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) {
        // The cast is needed before the pointer becomes void*: the value interface is a second
        // base class, and its address within the object can differ from that of this.
        return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString ProgressBarAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        // Written as a plain number without a percent sign: a value of 50 gives "50".
        return QString::number(static_cast<double>(Bar()->value()));
    }
    if (kind == QAccessible::Name && Bar()->accessibleName().isEmpty()) {
        return QStringLiteral("Progress");
    }
    return QAccessibleWidget::text(kind);
}

QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
ProgressBarAccessible::relations(QAccessible::Relation match) const {
    auto found = QAccessibleWidget::relations(match);
    // match is a set of flags, so the labels are looked up only when Label is among those asked
    // for. They are found as PercentLabel widgets that are direct children of the bar's parent;
    // one nested deeper is not reported.
    if ((match & QAccessible::Label) != 0 && Bar()->parentWidget() != nullptr) {
        const auto labels = Bar()->parentWidget()->findChildren<PercentLabel*>(
            QString(), Qt::FindDirectChildrenOnly);
        for (PercentLabel* label : labels) {
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label)) {
                found.append({face, QAccessible::Label});
            }
        }
    }
    return found;
}

QVariant ProgressBarAccessible::currentValue() const {
    return static_cast<double>(Bar()->value());
}

void ProgressBarAccessible::setCurrentValue(const QVariant&) {
    // Only the running operation moves the bar.
}

QVariant ProgressBarAccessible::maximumValue() const {
    return Bar()->maximum();
}

QVariant ProgressBarAccessible::minimumValue() const {
    return Bar()->minimum();
}

QVariant ProgressBarAccessible::minimumStepSize() const {
    return 0;
}

} // namespace korvex
