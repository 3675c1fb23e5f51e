#pragma once

#include <QComboBox>

namespace korvex {

// The drop-down list of archive paths. The list is often too narrow for a
// path: the whole path is the tooltip of each entry and, above the ways to
// add an archive (Ctrl+O, dropping files on the window), of the list. A
// screen reader announces it by its accessible name ("Archive") with the
// current path as its value; Qt's own combo box gives its current text as
// the name on Linux and drops the name it was given.
class PathComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit PathComboBox(QWidget* parent = nullptr);

    // The line of the list's tooltip that names the ways to add an archive.
    static QString AddHint();

private:
    void UpdateToolTip();
};

} // namespace korvex
