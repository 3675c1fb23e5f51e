#pragma once

#include <QObject>
#include <QString>

class QFileDialog;
class QLineEdit;

namespace korvex {

// Keeps the name in a save dialog's name box when the user picks a file type
// whose pattern ends in a wildcard ("All Files (*.*)"): Qt's dialog would put
// the pattern's "*" in place of the name's suffix and save a file named
// "name.*". A type with a plain suffix still changes the suffix in the box,
// where the user sees it; what is saved is always the name as the box shows it.
class SaveNameKeeper : public QObject {
    Q_OBJECT
public:
    explicit SaveNameKeeper(QFileDialog& dialog);

    // Whether the first pattern of a filter ("All Files (*.*)") has a
    // wildcard in its suffix.
    static bool HasWildcardSuffix(const QString& filter);

private:
    void NameChanged(const QString& name);
    void FilterSelected(const QString& filter);

    QLineEdit* nameBox_ = nullptr;
    QString previous_;
    QString current_;
};

} // namespace korvex
