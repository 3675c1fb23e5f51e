#pragma once

#include "ui/dialogs/KeptFileDialog.h"
#include "ui/dialogs/Prompts.h"

namespace korvex {

// The real dialogs: Qt's own file dialog and message boxes. Each file
// dialog (save, folder, open) is made once and shown again for every later
// request (KeptFileDialog).
class QtPrompts : public Prompts {
public:
    QtPrompts();

    // The caller owns the result and has to prepare it before showing it.
    std::unique_ptr<SaveDialog> NewSaveDialog(QWidget* parent) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
    void ShowCritical(const QString& title, const QString& text) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                        const QString& startFolder) override;
    std::optional<QString> ChooseArchive(QWidget* parent, const QString& title,
                                         const QString& startFolder) override;
    // Gives -1 for an empty list of buttons.
    int AskChoice(QWidget* parent, const QString& title, const QString& text,
                  const QStringList& buttons, int defaultButton) override;

private:
    KeptFileDialog saveDialog_;
    KeptFileDialog folderDialog_;
    KeptFileDialog archiveDialog_;
};

} // namespace korvex
