#pragma once

#include <QAccessibleWidget>

namespace korvex {

class ProgressBar;

// What a screen reader learns of the progress bar: a progress bar named
// "Progress", labelled by the percentage beside it, whose value runs from its
// minimum to its maximum, read only.
class ProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressBarAccessible(ProgressBar* bar);

    // Makes Qt's accessibility use this for every ProgressBar; once is enough.
    static void Install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;
    // Labelled by the percentage beside it.
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    const ProgressBar* Bar() const;
};

} // namespace korvex
