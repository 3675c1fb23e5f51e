#include "ui/commands/ExtractCommand.h"

#include "ui/dialogs/PlainFileName.h"

#include "operations/inspect/BlockKind.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace korvex {

namespace {

// A FIFO, a device or a socket: never replaced, so the user is not asked.
bool IsSpecialFile(const QString& path) {
    std::error_code ec;
    const auto type = std::filesystem::status(QFile::encodeName(path).toStdString(), ec).type();
    return !ec && type != std::filesystem::file_type::regular &&
           type != std::filesystem::file_type::directory &&
           type != std::filesystem::file_type::not_found;
}

} // namespace

const QString ExtractCommand::Title = QStringLiteral("Extract block to file");

ExtractCommand::ExtractCommand(Prompts& prompts, QWidget* parent, QString outputDir,
                               Extraction extraction)
    : prompts_(prompts), parent_(parent), outputDir_(std::move(outputDir)),
      extraction_(std::move(extraction)) {}

QString ExtractCommand::FilterText() {
    return FilterPairs().join(QLatin1Char('|'));
}

QStringList ExtractCommand::FilterPairs() {
    QStringList pairs;
    for (const BlockKind& kind : BlockKind::All()) {
        pairs << QString::fromStdString(kind.Filter());
    }
    return pairs;
}

int ExtractCommand::FilterIndexFor(const QString& rowText) {
    return BlockKind::Of(rowText.toLatin1().toStdString()).Number();
}

bool ExtractCommand::ExistsAsFile(const QString& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), ec);
    // A file of any kind, a link, or a test that failed: ask first.
    return status.type() != std::filesystem::file_type::not_found &&
           status.type() != std::filesystem::file_type::directory;
}

QString ExtractCommand::ReplaceQuestion(const QString& path) {
    return path + QStringLiteral(" already exists.\r\nDo you want to replace it?");
}

void ExtractCommand::Run(const QString& rowText, int32_t blockNumber) {
    const std::unique_ptr<SaveDialog> dialog = prompts_.NewSaveDialog(parent_);
    SaveDialogSetup setup;
    setup.title = Title;
    setup.directory = outputDir_;
    setup.filters = FilterPairs();
    // Always a file in the output folder, whatever the block's name holds.
    setup.fileName = PlainFileName::Of(rowText, blockNumber);
    setup.filterIndex = FilterIndexFor(rowText);
    dialog->Prepare(setup);

    for (;;) {
        // A failure to show the dialog is passed over: the command goes on
        // with the path the dialog holds.
        if (dialog->Show() == SaveDialog::Outcome::Cancelled) {
            return;
        }
        const QString path = dialog->Path();
        if (!ExistsAsFile(path) || IsSpecialFile(path)) {
            // Nothing to replace, or something that is never replaced: the
            // extraction creates the file or logs why it refuses.
            extraction_(blockNumber, path);
            return;
        }
        if (prompts_.AskYesNo(parent_, Title, ReplaceQuestion(path))) {
            // The old file stays until the finished copy takes its place, so
            // a failing or cancelled extraction leaves it as it was.
            extraction_(blockNumber, path);
            return;
        }
    }
}

} // namespace korvex
