#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace korvex {

class PathComboBox;

// The accessible side of PathComboBox: a combo box named by its accessible
// name, its current entry as the value, the drop-down list as its one child,
// and an action that opens the list.
class PathComboBoxAccessible : public QAccessibleWidget {
public:
    explicit PathComboBoxAccessible(PathComboBox* box);

    // Makes Qt's accessibility use this for every PathComboBox; once is enough.
    static void Install();

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    QComboBox* Box() const;
};

} // namespace korvex
