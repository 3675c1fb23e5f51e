/*
 * Turns a folder choice into a batch extraction. Both public commands meet in RunPlanned, which
 * goes through folder, plan, overwrite question and room check in that order and leaves at the
 * first that is cancelled or fails. Errors from the plan and the room check go to the log, while
 * cancelling is silent. The extraction itself starts only in the last step, inside the runner.
 */
#include "ui/windows/ExtractAllCommand.h"

#include "archive/BatchExtract.h"
#include "archive/BatchPlan.h"
#include "archive/BatchRoom.h"
#include "archive/Guarded.h"
#include "archive/LogEntry.h"
#include "archive/ProgressBatchScreen.h"

#include <QFile>

namespace korvex {

const QString ExtractAllCommand::Title = QStringLiteral("Extract all blocks to folder");
const QString ExtractAllCommand::SelectedTitle =
    QStringLiteral("Extract selected blocks to folder");
// The order is tied to Replace = 0 and Skip = 1, which are positions in this list.
const QStringList ExtractAllCommand::Answers = {
    QStringLiteral("Replace them"), QStringLiteral("Skip them"), QStringLiteral("Cancel")};

ExtractAllCommand::ExtractAllCommand(Prompts& prompts, QWidget* parent, QString outputDir,
                                     const BlockTables& tables, int32_t bufferSize,
                                     OperationScreen& screen, Runner run)
    : prompts_(prompts), parent_(parent), outputDir_(std::move(outputDir)), tables_(tables),
      bufferSize_(bufferSize), screen_(screen), run_(std::move(run)) {}

QString ExtractAllCommand::ExistingQuestion(int existing, int total, const QString& folder) {
    return QStringLiteral("%1 of the %2 files are already in %3.\r\nReplace them, skip them, or "
                          "cancel?")
        .arg(existing)
        .arg(total)
        .arg(folder);
}

void ExtractAllCommand::Run() {
    RunPlanned(Title, nullptr);
}

void ExtractAllCommand::RunSelected(const std::vector<int32_t>& blocks) {
    RunPlanned(SelectedTitle, &blocks);
}

// A null blocks means every listed block; an empty vector still counts as a selection and goes to
// BatchPlan::Make.
void ExtractAllCommand::RunPlanned(const QString& title, const std::vector<int32_t>* blocks) {
    const std::optional<QString> chosen = prompts_.ChooseFolder(parent_, title, outputDir_);
    if (!chosen) {
        return;
    }
    const std::string folder = QFile::encodeName(*chosen).toStdString();

    std::string error;
    BatchPlan plan;
    if (!RunGuarded(
            [&] {
                return blocks != nullptr ? BatchPlan::Make(tables_, *blocks, folder, plan, error)
                                         : BatchPlan::MakeAll(tables_, folder, plan, error);
            },
            error)) {
        screen_.AddLog(LogEntry::Error(error));
        return;
    }
    // Stays in force when none of the planned files exists, as the question is then passed over.
    OverwriteMode mode = OverwriteMode::Always;
    const int existing = plan.CountExisting();
    if (existing > 0) {
        const int answer = prompts_.AskChoice(
            parent_, title,
            ExistingQuestion(existing, static_cast<int>(plan.Items().size()), *chosen), Answers,
            Skip);
        // Whatever is neither 0 nor 1, such as 2 for "Cancel", ends the command before the room
        // check.
        if (answer == Replace) {
            mode = OverwriteMode::Always;
        } else if (answer == Skip) {
            mode = OverwriteMode::Never;
        } else {
            return;
        }
    }

    // Nothing is written when the files will not fit.
    if (!RunGuarded([&] { return BatchRoom::Check(plan, mode, error); }, error)) {
        screen_.AddLog(LogEntry::Error(error));
        return;
    }

    // The batch captures by reference, and plan, mode and folder live in this call, so the runner
    // has to finish the batch before it returns.
    run_([&] {
        ProgressBatchScreen batchScreen(screen_);
        const BatchSummary summary =
            BatchExtract::Run(plan, tables_, bufferSize_, mode, batchScreen);
        screen_.AddLog(summary.Entry(folder, bufferSize_));
    });
}

} // namespace korvex
