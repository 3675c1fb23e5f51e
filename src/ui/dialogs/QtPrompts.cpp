/*
 * Runs the program's modal questions and returns the user's answers as plain values. Each file
 * dialog is leased from its own KeptFileDialog, set up again for the request and run; the lease
 * marks it as taken, so a request arriving while it is open gets a separate dialog. Message boxes
 * live on the stack for one question.
 */
#include "ui/dialogs/QtPrompts.h"

#include "ui/desktop/KeyboardReturn.h"
#include "ui/dialogs/CentredOnOwner.h"
#include "ui/dialogs/QtSaveDialog.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace korvex {

namespace {

// What QFileDialog::getExistingDirectory shows, centred by the frames.
QFileDialog* MakeFolderDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    new CentredOnOwner(*dialog);
    new KeyboardReturn(*dialog);
    return dialog;
}

QFileDialog* MakeArchiveDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("cdlOpen"));
    new KeyboardReturn(*dialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {QStringLiteral("Archives (*.cfs *.CFS)"), QStringLiteral("All files (*)")});
    new CentredOnOwner(*dialog);
    return dialog;
}

} // namespace

// Only the making functions are stored here; a dialog is built at the first Take.
QtPrompts::QtPrompts()
    : saveDialog_(&QtSaveDialog::Make), folderDialog_(&MakeFolderDialog),
      archiveDialog_(&MakeArchiveDialog) {}

std::unique_ptr<SaveDialog> QtPrompts::NewSaveDialog(QWidget* parent) {
    // The lease moves into the returned object, so the kept dialog counts as taken until the
    // caller destroys that object.
    return std::make_unique<QtSaveDialog>(saveDialog_.Take(parent));
}

bool QtPrompts::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    new CentredOnOwner(box);
    new KeyboardReturn(box);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and closing the box count as No, so they return false.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtPrompts::ShowCritical(const QString& title, const QString& text) {
    // Without a parent, CentredOnOwner places the box on the primary screen's work area.
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    new CentredOnOwner(box);
    box.exec();
}

std::optional<QString> QtPrompts::ChooseFolder(QWidget* parent, const QString& title,
                                               const QString& startFolder) {
    const KeptFileDialog::Lease lease = folderDialog_.Take(parent);
    QFileDialog* dialog = lease.Dialog();
    dialog->setWindowTitle(title);
    dialog->setDirectory(startFolder);
    // exec() runs an event loop in which the owner can be destroyed along with the dialog. The
    // lease's guarded pointer is therefore asked again before the raw pointer is used.
    if (dialog->exec() != QDialog::Accepted || !lease.Dialog() ||
        dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString folder = dialog->selectedFiles().constFirst();
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> QtPrompts::ChooseArchive(QWidget* parent, const QString& title,
                                                const QString& startFolder) {
    const KeptFileDialog::Lease lease = archiveDialog_.Take(parent);
    QFileDialog* dialog = lease.Dialog();
    dialog->setWindowTitle(title);
    dialog->setDirectory(startFolder);
    // A kept dialog still has the type picked at its last showing, so the first one, the archives,
    // is selected again.
    dialog->selectNameFilter(dialog->nameFilters().constFirst());
    if (dialog->exec() != QDialog::Accepted || !lease.Dialog() ||
        dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog->selectedFiles().constFirst();
}

int QtPrompts::AskChoice(QWidget* parent, const QString& title, const QString& text,
                         const QStringList& buttons, int defaultButton) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent);
    new CentredOnOwner(box);
    new KeyboardReturn(box);
    QList<QPushButton*> pushButtons;
    // The size is read before the button is added: with three captions, 1 < 3 and 2 < 3 accept,
    // while 3 < 3 fails and makes the third the rejecting one.
    for (const QString& caption : buttons) {
        // Every button but the last accepts; the last is the way out.
        pushButtons << box.addButton(caption, pushButtons.size() + 1 < buttons.size()
                                                  ? QMessageBox::AcceptRole
                                                  : QMessageBox::RejectRole);
    }
    // An index outside the list, such as -1, leaves the default button to Qt.
    if (defaultButton >= 0 && defaultButton < pushButtons.size()) {
        box.setDefaultButton(pushButtons[defaultButton]);
    }
    if (!pushButtons.isEmpty()) {
        box.setEscapeButton(pushButtons.last());
    }
    box.exec();
    // A button that is not in the list gives -1. That happens with no captions, when Qt adds an OK
    // button itself.
    return static_cast<int>(pushButtons.indexOf(static_cast<QPushButton*>(box.clickedButton())));
}

} // namespace korvex
