/*
 * Wraps one QFileDialog that is set up in the constructor, filled by Prepare and then run by Show
 * as often as needed. The same dialog serves each showing, which is how folder, type and name
 * carry over. Path answers from a stored copy, so it works without the dialog.
 */
#include "ui/dialogs/QtSaveDialog.h"

#include "ui/dialogs/CentredOnOwner.h"

#include "ui/desktop/KeyboardReturn.h"
#include "ui/dialogs/SaveNameKeeper.h"

#include <QDir>
#include <QFileDialog>

namespace korvex {

QtSaveDialog::QtSaveDialog(QWidget* parent) : dialog_(new QFileDialog(parent)) {
    new CentredOnOwner(*dialog_);
    new KeyboardReturn(*dialog_);
    dialog_->setObjectName(QStringLiteral("cdlFile"));
    dialog_->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog_->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog_->setAcceptMode(QFileDialog::AcceptSave);
    dialog_->setFileMode(QFileDialog::AnyFile);
    // Comes after the native dialog is turned off: the keeper looks for the name box of Qt's own
    // dialog at once and does nothing if it finds none.
    new SaveNameKeeper(*dialog_);
}

QtSaveDialog::~QtSaveDialog() {
    // The pointer is null if the parent has already deleted the dialog, and then this does
    // nothing.
    delete dialog_;
}

void QtSaveDialog::Prepare(const SaveDialogSetup& setup) {
    dialog_->setWindowTitle(setup.title);
    dialog_->setDirectory(setup.directory);
    QStringList descriptions;
    // "Audio (*.aud)|*.aud" gives "Audio (*.aud)"; Qt takes the pattern from the parentheses.
    for (const QString& pair : setup.filters) {
        descriptions << pair.section(QLatin1Char('|'), 0, 0);
    }
    dialog_->setNameFilters(descriptions);
    // Index 2 selects descriptions.at(1); an index out of range selects nothing here.
    if (setup.filterIndex >= 1 && setup.filterIndex <= descriptions.size()) {
        dialog_->selectNameFilter(descriptions.at(setup.filterIndex - 1));
    }
    dialog_->selectFile(setup.fileName);
    path_ = QDir(setup.directory).filePath(setup.fileName);
}

SaveDialog::Outcome QtSaveDialog::Show() {
    if (!dialog_) {
        return Outcome::Failed;
    }
    // Cancelling leaves path_ as it was, so Path still gives the earlier file.
    if (dialog_->exec() != QDialog::Accepted) {
        return Outcome::Cancelled;
    }
    const QStringList files = dialog_->selectedFiles();
    if (files.isEmpty()) {
        return Outcome::Failed;
    }
    path_ = files.first();
    // A later showing opens with this path as its file name.
    dialog_->selectFile(path_);
    return Outcome::Chosen;
}

QString QtSaveDialog::Path() const {
    return path_;
}

QFileDialog* QtSaveDialog::Dialog() const {
    return dialog_.data();
}

} // namespace korvex
