/*
 * Answers the Prompts seam with Qt dialogs that block in exec() until the user is done; only the
 * save dialog is returned without being shown.
 */
#pragma once

#include "ui/dialogs/Prompts.h"

namespace korvex {

// The real dialogs: Qt's own file dialog and message boxes.
class QtPrompts : public Prompts {
public:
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
};

} // namespace korvex
