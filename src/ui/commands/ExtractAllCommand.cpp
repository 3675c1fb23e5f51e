/*
 * Extracts all blocks, or a selection, into a folder the user chooses. Run and RunSelected differ
 * only in the title and the block list they give RunPlanned, which plans the names, asks about
 * files already there, checks the room and then writes the batch through the runner. Each step
 * needs the one before: the question counts the plan's files, and the room check depends on the
 * answer. Until the runner starts, every way out leaves the block files unwritten.
 */
#include "ui/commands/ExtractAllCommand.h"

#include "operations/Guarded.h"
#include "operations/LogEntry.h"
#include "operations/Percent.h"
#include "operations/ScreenProgress.h"
#include "operations/batch/BatchExtract.h"
#include "operations/batch/BatchPlan.h"
#include "operations/batch/BatchRoom.h"

#include <QFile>

namespace korvex {

const QString ExtractAllCommand::Title = QStringLiteral("Extract all blocks to folder");
const QString ExtractAllCommand::SelectedTitle =
    QStringLiteral("Extract selected blocks to folder");
// Both lists keep the same order, so RunPlanned can read the answer the same way whichever it
// showed.
const QStringList ExtractAllCommand::Answers = {
    QStringLiteral("Replace them"), QStringLiteral("Skip them"), QStringLiteral("Cancel")};
const QStringList ExtractAllCommand::AnswersForOne = {
    QStringLiteral("Replace it"), QStringLiteral("Skip it"), QStringLiteral("Cancel")};

ExtractAllCommand::ExtractAllCommand(Prompts& prompts, QWidget* parent, QString outputDir,
                                     const BlockTables& tables, int32_t bufferSize,
                                     OperationScreen& screen, Runner run)
    : prompts_(prompts), parent_(parent), outputDir_(std::move(outputDir)), tables_(tables),
      bufferSize_(bufferSize), screen_(screen), run_(std::move(run)) {}

// With 2 of 5 files in /out this gives "2 of the 5 files are already in /out." The noun follows
// the total and the verb follows the existing count. The folder goes in through the two-string
// arg, which replaces both in one pass, so a "%1" in its name stays as it is.
QString ExtractAllCommand::ExistingQuestion(int existing, int total, const QString& folder) {
    const QString files = total == 1 ? QStringLiteral("file") : QStringLiteral("files");
    if (existing == 1) {
        return QStringLiteral("1 of the %1 %2 is already in %3.\r\nReplace it, skip it, or cancel?")
            .arg(total)
            .arg(files, folder);
    }
    return QStringLiteral("%1 of the %2 %3 are already in %4.\r\nReplace them, skip them, or "
                          "cancel?")
        .arg(existing)
        .arg(total)
        .arg(files, folder);
}

void ExtractAllCommand::Run() {
    RunPlanned(Title, nullptr);
}

void ExtractAllCommand::RunSelected(const std::vector<int32_t>& blocks) {
    RunPlanned(SelectedTitle, &blocks);
}

// A null blocks means every block; otherwise the list is read only while planning.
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
    OverwriteMode mode = OverwriteMode::Always;
    const int existing = plan.CountExisting();
    // With no file in the way the question is skipped and the mode stays Always.
    if (existing > 0) {
        const int answer = prompts_.AskChoice(
            parent_, title,
            ExistingQuestion(existing, static_cast<int>(plan.Items().size()), *chosen),
            existing == 1 ? AnswersForOne : Answers, Skip);
        if (answer == Replace) {
            mode = OverwriteMode::Always;
        } else if (answer == Skip) {
            mode = OverwriteMode::Never;
        } else {
            // Cancel ends the command here without a log entry.
            return;
        }
    }

    // Nothing is written when the files will not fit.
    if (!RunGuarded([&] { return BatchRoom::Check(plan, mode, error); }, error)) {
        screen_.AddLog(LogEntry::Error(error));
        return;
    }

    run_([&] {
        // Clears a cancel left from before, so that it does not end this batch.
        screen_.ClearCancelled();
        BatchSummary summary;
        {
            // The progress lives only in this inner scope, so it is gone before the summary is
            // logged.
            ScreenProgress progress(screen_, CopyPercent, ScreenProgress::Bar::WhenChanged);
            summary = BatchExtract::Run(plan, tables_, bufferSize_, mode, progress);
        }
        screen_.AddLog(summary.Entry(folder, bufferSize_));
    });
}

} // namespace korvex
