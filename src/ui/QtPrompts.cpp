/*
 * Answers the program's prompts with real Qt dialogs; the message boxes live on the stack and
 * block in exec() until closed.
 */
#include "QtPrompts.h"

#include "QtSaveDialog.h"

#include <QMessageBox>

namespace korvex {

std::unique_ptr<SaveDialog> QtPrompts::NewSaveDialog(QWidget* parent) {
    return std::make_unique<QtSaveDialog>(parent);
}

bool QtPrompts::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box therefore counts as No, never as the default Yes.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtPrompts::ShowCritical(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
}

} // namespace korvex
