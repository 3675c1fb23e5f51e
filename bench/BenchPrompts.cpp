/*
 * Answers the program's prompts at once and without a window, so a measured operation never waits
 * for a user.
 */
#include "BenchPrompts.h"

namespace korvex::bench {

namespace {

class FixedDialog : public SaveDialog {
public:
    explicit FixedDialog(QString path) : path_(std::move(path)) {}
    void Prepare(const SaveDialogSetup&) override {}
    Outcome Show() override { return Outcome::Chosen; }
    QString Path() const override { return path_; }

private:
    QString path_;
};

} // namespace

std::unique_ptr<SaveDialog> BenchPrompts::NewSaveDialog(QWidget*) {
    // The path is copied here, so outputPath must be set before the operation asks for a dialog.
    return std::make_unique<FixedDialog>(outputPath);
}

bool BenchPrompts::AskYesNo(QWidget*, const QString&, const QString&) {
    return true;
}

void BenchPrompts::ShowCritical(const QString&, const QString&) {}

} // namespace korvex::bench
