/*
 * Gives Qt's accessibility layer a combo box interface for PathComboBox. Install registers Create
 * as a factory; Qt then calls Create with a class name and an object, and a null answer lets it
 * look further. The interface keeps no copy of the box's state: its answers are read from the live
 * widget or come from QAccessibleWidget.
 */
#include "ui/accessibility/PathComboBoxAccessible.h"

#include "ui/widgets/PathComboBox.h"

#include <QAbstractItemView>

namespace korvex {

namespace {

QAccessibleInterface* Create(const QString& className, QObject* object) {
    // The static_cast below is valid only because of this name match, so both must name the same
    // class.
    if (className == QLatin1String(PathComboBox::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new PathComboBoxAccessible(static_cast<PathComboBox*>(object));
    }
    return nullptr;
}

} // namespace

PathComboBoxAccessible::PathComboBoxAccessible(PathComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {
    addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
}

void PathComboBoxAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&Create);
        return true;
    }();
    (void)installed;
}

QComboBox* PathComboBoxAccessible::Box() const {
    return static_cast<QComboBox*>(widget());
}

QString PathComboBoxAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        return Box()->currentText();
    }
    // With no accessible name set, the current entry stands in for it; a name that was set comes
    // from the base class.
    if (kind == QAccessible::Name && Box()->accessibleName().isEmpty()) {
        return Box()->currentText();
    }
    return QAccessibleWidget::text(kind);
}

int PathComboBoxAccessible::childCount() const {
    return Box()->view() != nullptr ? 1 : 0;
}

QAccessibleInterface* PathComboBoxAccessible::child(int index) const {
    if (index != 0 || Box()->view() == nullptr) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(Box()->view());
}

int PathComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Compares the widget behind the interface, not interface pointers, so it agrees with
    // child(0).
    return child != nullptr && Box()->view() != nullptr && child->object() == Box()->view() ? 0
                                                                                            : -1;
}

QStringList PathComboBoxAccessible::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void PathComboBoxAccessible::doAction(const QString& action) {
    if (action == showMenuAction() || action == pressAction()) {
        Box()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(action);
}

} // namespace korvex
