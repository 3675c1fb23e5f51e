#pragma once

#include "ui/dialogs/KeptFileDialog.h"
#include "ui/dialogs/SaveDialog.h"

class QFileDialog;
class QWidget;

namespace korvex {

// The save dialog on Qt's own file dialog. Its overwrite confirmation is off:
// the extract command asks that question itself, once.
class QtSaveDialog : public SaveDialog {
public:
    // On a dialog of its own.
    explicit QtSaveDialog(QWidget* parent);
    // On a leased one (QtPrompts keeps one for all extract commands).
    explicit QtSaveDialog(KeptFileDialog::Lease lease);

    // Qt's dialog as the save dialog has it: no native dialog, no overwrite
    // question, the program's placement and keyboard return, and the name
    // kept for a wildcard type.
    static QFileDialog* Make(QWidget* parent);

    void Prepare(const SaveDialogSetup& setup) override;
    Outcome Show() override;
    QString Path() const override;

    QFileDialog* Dialog() const;

private:
    KeptFileDialog::Lease lease_;
    QString path_;
};

} // namespace korvex
