#pragma once

#include "ui/dialogs/SaveDialog.h"

#include <QPointer>

class QFileDialog;
class QWidget;

namespace korvex {

// The save dialog on Qt's own file dialog. Its overwrite confirmation is off:
// the extract command asks that question itself, once.
class QtSaveDialog : public SaveDialog {
public:
    explicit QtSaveDialog(QWidget* parent);
    ~QtSaveDialog() override;

    void Prepare(const SaveDialogSetup& setup) override;
    Outcome Show() override;
    QString Path() const override;

    QFileDialog* Dialog() const;

private:
    QPointer<QFileDialog> dialog_;
    QString path_;
};

} // namespace korvex
