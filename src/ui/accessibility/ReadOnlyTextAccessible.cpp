/*
 * Shared accessible behaviour of the read-only text views: fixed state flags, the on-screen text
 * as value, and access to the text interface that subclasses implement.
 */
#include "ui/accessibility/ReadOnlyTextAccessible.h"

#include <new>

namespace korvex {

ReadOnlyTextAccessible::ReadOnlyTextAccessible(QWidget* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

QAccessible::State ReadOnlyTextAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // Set after the base class has filled in the widget's own state, so these flags win over it.
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

QString ReadOnlyTextAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        try {
            return VisibleText();
        } catch (const std::bad_alloc&) {
            // A value too large for memory reads as empty; the exception must not travel up
            // through Qt's calling code.
            return {};
        }
    }
    return QAccessibleWidget::text(kind);
}

void* ReadOnlyTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

} // namespace korvex
