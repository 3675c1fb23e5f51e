/*
 * Answers assistive technology for the combo box, keeping name and value apart. A factory,
 * registered once per process, hands out this interface for matching objects, and the methods then
 * read the live widget on each call. The popup's view is offered as the single child.
 */
#include "NamedComboBoxAccessible.h"

#include "NamedComboBox.h"

#include <QAbstractItemView>

namespace korvex {

namespace {

QAccessibleInterface* Create(const QString& className, QObject* object) {
    // Qt repeats the question with each base class name up the meta-object chain, so subclasses
    // are served too. Null leaves the object to other factories.
    if (className == QLatin1String(NamedComboBox::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new NamedComboBoxAccessible(static_cast<NamedComboBox*>(object));
    }
    return nullptr;
}

} // namespace

NamedComboBoxAccessible::NamedComboBoxAccessible(NamedComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {
    addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
}

void NamedComboBoxAccessible::Install() {
    // The static initialiser runs once, so further boxes do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&Create);
        return true;
    }();
    (void)installed;
}

QComboBox* NamedComboBoxAccessible::Box() const {
    return static_cast<QComboBox*>(widget());
}

QString NamedComboBoxAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        return Box()->currentText();
    }
    // Without a given name the current text serves as name and value alike.
    if (kind == QAccessible::Name && Box()->accessibleName().isEmpty()) {
        return Box()->currentText();
    }
    return QAccessibleWidget::text(kind);
}

int NamedComboBoxAccessible::childCount() const {
    return Box()->view() != nullptr ? 1 : 0;
}

QAccessibleInterface* NamedComboBoxAccessible::child(int index) const {
    if (index != 0 || Box()->view() == nullptr) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(Box()->view());
}

// Compares the underlying objects, not the interface pointers; null or a foreign child gives -1.
int NamedComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child != nullptr && Box()->view() != nullptr && child->object() == Box()->view() ? 0
                                                                                            : -1;
}

QStringList NamedComboBoxAccessible::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void NamedComboBoxAccessible::doAction(const QString& action) {
    if (action == showMenuAction() || action == pressAction()) {
        Box()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(action);
}

} // namespace korvex
