#pragma once

#include "ui/dialogs/Prompts.h"

#include "format/BlockTables.h"
#include "operations/OperationScreen.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace korvex {

// "Extract all blocks to folder..." and "Extract selected blocks to
// folder...": lets the user choose a folder, asks once when some of the files
// are there already (replace them, skip them, or cancel), then extracts every
// listed block, or the selected ones in block order, into it through the
// batch extraction, on one progress window, and writes one log entry with
// the summary. Cancelling the folder dialog or the question writes nothing.
class ExtractAllCommand {
public:
    // Runs the batch; the window wraps it so that its commands are off
    // meanwhile.
    using Runner = std::function<void(const std::function<void()>& batch)>;

    static const QString Title;
    static const QString SelectedTitle;
    static const QStringList Answers; // "Replace them", "Skip them", "Cancel"
    // The same when one file is there already: "Replace it", "Skip it", "Cancel".
    static const QStringList AnswersForOne;
    static constexpr int Replace = 0;
    static constexpr int Skip = 1;

    ExtractAllCommand(Prompts& prompts, QWidget* parent, QString outputDir,
                      const BlockTables& tables, int32_t bufferSize, OperationScreen& screen,
                      Runner run);

    // Every listed block.
    void Run();
    // These blocks, in block order, under the selected command's title.
    void RunSelected(const std::vector<int32_t>& blocks);

    // "3 of the 18 files are already in FOLDER." CR LF "Replace them, skip
    // them, or cancel?"; for one, "1 of the 18 files is already in FOLDER."
    // CR LF "Replace it, skip it, or cancel?".
    static QString ExistingQuestion(int existing, int total, const QString& folder);

private:
    void RunPlanned(const QString& title, const std::vector<int32_t>* blocks);

    Prompts& prompts_;
    QWidget* parent_;
    QString outputDir_;
    const BlockTables& tables_;
    int32_t bufferSize_;
    OperationScreen& screen_;
    Runner run_;
};

} // namespace korvex
