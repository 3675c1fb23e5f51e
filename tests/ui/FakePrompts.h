#pragma once

#include "ui/dialogs/Prompts.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace korvex::test {

// Answers the program's dialogs from a script and records what they showed.
class FakePrompts : public Prompts {
public:
    struct Showing {
        SaveDialogSetup setup; // as prepared for the command run
        QString heldPath;      // the path the dialog held when it opened
    };
    struct DialogAnswer {
        SaveDialog::Outcome outcome;
        QString path; // the file the user chose (Chosen only)
    };

    std::unique_ptr<SaveDialog> NewSaveDialog(QWidget* parent) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
    void ShowCritical(const QString& title, const QString& text) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                        const QString& startFolder) override;
    std::optional<QString> ChooseArchive(QWidget* parent, const QString& title,
                                         const QString& startFolder) override;
    int AskChoice(QWidget* parent, const QString& title, const QString& text,
                  const QStringList& buttons, int defaultButton) override;

    // The answers, used in order; a dialog with no answer left is cancelled,
    // a question with no answer left gets No.
    std::deque<DialogAnswer> dialogAnswers;
    std::deque<bool> yesNoAnswers;
    // A folder dialog with no answer left is cancelled (std::nullopt); a
    // choice with no answer left gets -1.
    std::deque<std::optional<QString>> folderAnswers;
    std::deque<int> choiceAnswers;
    // Runs while the dialog is "open", to act as the user would meanwhile.
    std::function<void()> whileDialogOpen;

    int dialogsCreated = 0;
    std::vector<Showing> showings;
    QStringList questions;
    QStringList questionTitles;
    QStringList criticalTitles;
    struct FolderShowing {
        QString title;
        QString startFolder;
    };
    std::vector<FolderShowing> folderShowings;
    // The open dialog: answered like the folder dialog, recorded the same way.
    std::deque<std::optional<QString>> archiveAnswers;
    std::vector<FolderShowing> archiveShowings;
    struct Choice {
        QString title;
        QString text;
        QStringList buttons;
        int defaultButton;
    };
    std::vector<Choice> choices;
    QStringList criticalTexts;
};

} // namespace korvex::test
