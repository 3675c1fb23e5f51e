#pragma once

#include <QAccessibleWidget>

namespace korvex {

class PercentLabel;

// What a screen reader learns of the percentage beside the progress bar: a
// piece of text, named by what it shows.
class PercentLabelAccessible : public QAccessibleWidget {
public:
    explicit PercentLabelAccessible(PercentLabel* label);

    // Makes Qt's accessibility use this for every PercentLabel; once is enough.
    static void Install();

    QString text(QAccessible::Text kind) const override;
};

} // namespace korvex
