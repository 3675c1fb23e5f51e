/*
 * Registers the accessibility factory whenever a box is built; repeated calls are harmless.
 */
#include "NamedComboBox.h"

#include "NamedComboBoxAccessible.h"

namespace korvex {

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent) {
    NamedComboBoxAccessible::Install();
}

} // namespace korvex
