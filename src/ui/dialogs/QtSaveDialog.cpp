/*
 * Carries one save request through a leased file dialog: Prepare fills in the dialog, Show runs it
 * and records the chosen file, and Path reports the result. The path is kept apart from the
 * dialog, so it can still be read after the dialog's owner has deleted it. The lease ends with
 * this object.
 */
#include "ui/dialogs/QtSaveDialog.h"

#include "ui/dialogs/CentredOnOwner.h"

#include "ui/desktop/KeyboardReturn.h"
#include "ui/dialogs/SaveNameKeeper.h"

#include <QDir>
#include <QFileDialog>

namespace korvex {

QtSaveDialog::QtSaveDialog(QWidget* parent) : lease_(KeptFileDialog::Lease::Own(Make(parent))) {}

QtSaveDialog::QtSaveDialog(KeptFileDialog::Lease lease) : lease_(std::move(lease)) {}

QFileDialog* QtSaveDialog::Make(QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    new CentredOnOwner(*dialog);
    new KeyboardReturn(*dialog);
    dialog->setObjectName(QStringLiteral("cdlFile"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Must come after DontUseNativeDialog is set: the keeper looks up the name box as it is made,
    // and only Qt's own dialog has one.
    new SaveNameKeeper(*dialog);
    return dialog;
}

void QtSaveDialog::Prepare(const SaveDialogSetup& setup) {
    path_ = QDir(setup.directory).filePath(setup.fileName);
    QFileDialog* dialog = lease_.Dialog();
    if (dialog == nullptr) {
        return;
    }
    dialog->setWindowTitle(setup.title);
    dialog->setDirectory(setup.directory);
    QStringList descriptions;
    for (const QString& pair : setup.filters) {
        // "Audio (*.aud)|*.aud" becomes "Audio (*.aud)"; Qt reads the pattern from the
        // parentheses.
        descriptions << pair.section(QLatin1Char('|'), 0, 0);
    }
    dialog->setNameFilters(descriptions);
    // An index of 2 selects descriptions.at(1); one out of range selects nothing here.
    if (setup.filterIndex >= 1 && setup.filterIndex <= descriptions.size()) {
        dialog->selectNameFilter(descriptions.at(setup.filterIndex - 1));
    }
    dialog->selectFile(setup.fileName);
}

SaveDialog::Outcome QtSaveDialog::Show() {
    QFileDialog* dialog = lease_.Dialog();
    if (dialog == nullptr) {
        return Outcome::Failed;
    }
    // Cancelling leaves path_ as it was.
    if (dialog->exec() != QDialog::Accepted) {
        return Outcome::Cancelled;
    }
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) {
        return Outcome::Failed;
    }
    path_ = files.first();
    // A later showing opens with this path as its file name.
    dialog->selectFile(path_);
    return Outcome::Chosen;
}

QString QtSaveDialog::Path() const {
    return path_;
}

QFileDialog* QtSaveDialog::Dialog() const {
    return lease_.Dialog();
}

} // namespace korvex
