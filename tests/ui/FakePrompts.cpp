/*
 * Replaces the program's dialogs in tests: each call first records what it was asked to show, then
 * takes the next answer from the front of a queue and returns at once. An empty queue gives the
 * answer of a user who declines, so a test that scripts nothing cannot hang. The save dialog is an
 * object of its own that works on the queues and records of the prompts object that created it.
 */
#include "FakePrompts.h"

#include <QDir>

namespace korvex::test {

namespace {

class FakeSaveDialog : public SaveDialog {
public:
    // Keeps a reference, not a copy, so the prompts object must outlive each dialog it hands out.
    explicit FakeSaveDialog(FakePrompts& prompts) : prompts_(prompts) {}

    void Prepare(const SaveDialogSetup& setup) override {
        setup_ = setup;
        // Joins folder and preset name, which makes the held path valid before the first showing.
        path_ = QDir(setup.directory).filePath(setup.fileName);
    }

    Outcome Show() override {
        // Recorded before an answer is applied, so heldPath is the path at opening. The hook runs
        // next and can still queue the answer for this showing.
        prompts_.showings.push_back({setup_, path_});
        if (prompts_.whileDialogOpen) {
            prompts_.whileDialogOpen();
        }
        if (prompts_.dialogAnswers.empty()) {
            return Outcome::Cancelled;
        }
        const FakePrompts::DialogAnswer answer = prompts_.dialogAnswers.front();
        prompts_.dialogAnswers.pop_front();
        // Cancelled and Failed leave the held path alone; the path in the answer is then ignored.
        if (answer.outcome == Outcome::Chosen) {
            path_ = answer.path;
        }
        return answer.outcome;
    }

    QString Path() const override { return path_; }

private:
    FakePrompts& prompts_;
    SaveDialogSetup setup_;
    QString path_;
};

} // namespace

std::unique_ptr<SaveDialog> FakePrompts::NewSaveDialog(QWidget*) {
    ++dialogsCreated;
    return std::make_unique<FakeSaveDialog>(*this);
}

bool FakePrompts::AskYesNo(QWidget*, const QString& title, const QString& text) {
    questionTitles << title;
    questions << text;
    // The question is already recorded here, so it is seen even when it was not scripted.
    if (yesNoAnswers.empty()) {
        return false;
    }
    const bool yes = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return yes;
}

void FakePrompts::ShowCritical(const QString& title, const QString& text) {
    criticalTitles << title;
    criticalTexts << text;
}

std::optional<QString> FakePrompts::ChooseFolder(QWidget*, const QString& title,
                                                 const QString& startFolder) {
    folderShowings.push_back({title, startFolder});
    if (folderAnswers.empty()) {
        return std::nullopt;
    }
    // The queued answer can itself be empty, which scripts a cancel ahead of later answers.
    const std::optional<QString> answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

std::optional<QString> FakePrompts::ChooseArchive(QWidget*, const QString& title,
                                                  const QString& startFolder) {
    archiveShowings.push_back({title, startFolder});
    if (whileDialogOpen) {
        whileDialogOpen();
    }
    if (archiveAnswers.empty()) {
        return std::nullopt;
    }
    const std::optional<QString> answer = archiveAnswers.front();
    archiveAnswers.pop_front();
    return answer;
}

int FakePrompts::AskChoice(QWidget*, const QString& title, const QString& text,
                           const QStringList& buttons, int defaultButton) {
    choices.push_back({title, text, buttons, defaultButton});
    if (choiceAnswers.empty()) {
        // -1 is no button's index, so it stands apart from a real choice.
        return -1;
    }
    const int answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    return answer;
}

} // namespace korvex::test
