#pragma once

#include <QComboBox>

namespace korvex {

// A drop-down list that a screen reader announces by its accessible name
// ("Archive"), with the current entry as its value. Qt's own combo box
// gives its current text as the name on Linux and drops the name it was
// given.
class NamedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit NamedComboBox(QWidget* parent = nullptr);
};

} // namespace korvex
