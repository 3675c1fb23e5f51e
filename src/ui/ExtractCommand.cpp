/*
 * Asks where to save a block and hands the chosen path to the extraction callback. Run fills one
 * save dialog from the row's name, then loops until the user cancels or a path is settled. A path
 * already taken needs a yes, and the old file is then removed first, unless it is the loaded
 * archive. FilterText and FilterIndexFor must list the file types in the same order, as they are
 * linked by position alone.
 */
#include "ExtractCommand.h"

#include "NameExtension.h"

#include "archive/FileIdentity.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace korvex {

const QString ExtractCommand::Title = QStringLiteral("Extract block to file");

ExtractCommand::ExtractCommand(Prompts& prompts, QWidget* parent, QString outputDir,
                               QString loadedArchive, Extraction extraction)
    : prompts_(prompts), parent_(parent), outputDir_(std::move(outputDir)),
      loadedArchive_(std::move(loadedArchive)), extraction_(std::move(extraction)) {}

QString ExtractCommand::FilterText() {
    return QStringLiteral("Audio (*.aud)|*.aud|") +
           QStringLiteral("Audio Resource (*.ast)|*.ast|") +
           QStringLiteral("Level Description File (*.ldf)|*.ldf|") +
           QStringLiteral("Palette (*.pal)|*.pal|") +
           QStringLiteral("Smacker Video (*.smk)|*.smk|") +
           QStringLiteral("Sprite (*.spr)|*.spr|") + QStringLiteral("Text (*.txt)|*.txt|") +
           QStringLiteral("Unknown (*.udf)|*.udf|") + QStringLiteral("All Files (*.*)|*.*");
}

// Joins the pieces two by two: the 18 pieces of FilterText give 9 entries, the first being "Audio
// (*.aud)|*.aud". A piece left without a partner would be dropped.
QStringList ExtractCommand::FilterPairs() {
    const QStringList pieces = FilterText().split(QLatin1Char('|'));
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        pairs << pieces.at(i) + QLatin1Char('|') + pieces.at(i + 1);
    }
    return pairs;
}

// Filter numbers start at 1. "smk" stands at i = 4 and gives 5, the Smacker entry; an extension
// not in the table gives 9, "All Files".
int ExtractCommand::FilterIndexFor(const QString& rowText) {
    static const char* const extensions[] = {"aud", "ast", "ldf", "pal",
                                             "smk", "spr", "txt", "udf"};
    const QString extension = NameExtension::Of(rowText);
    for (int i = 0; i < 8; ++i) {
        if (extension == QLatin1String(extensions[i])) {
            return i + 1;
        }
    }
    return 9;
}

bool ExtractCommand::ExistsAsFile(const QString& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing too.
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
    setup.fileName = rowText;
    setup.filterIndex = FilterIndexFor(rowText);
    dialog->Prepare(setup);

    for (;;) {
        // A failure to show the dialog is passed over: the command goes on
        // with the path the dialog holds.
        if (dialog->Show() == SaveDialog::Outcome::Cancelled) {
            return;
        }
        const QString path = dialog->Path();
        if (!ExistsAsFile(path)) {
            extraction_(blockNumber, path);
            return;
        }
        // A no falls through to the next turn of the loop, which shows the same dialog again
        // without preparing it anew.
        if (prompts_.AskYesNo(parent_, Title, ReplaceQuestion(path))) {
            const std::string target = QFile::encodeName(path).toStdString();
            // The loaded archive is never deleted; the extraction refuses it
            // and logs why.
            if (loadedArchive_.isEmpty() ||
                !IsSameFile(QFile::encodeName(loadedArchive_).toStdString(), target)) {
                std::error_code ec;
                // For a link, this removes the link itself and leaves the file it points to.
                std::filesystem::remove(target, ec); // a failure leaves the file to the extraction
            }
            extraction_(blockNumber, path);
            return;
        }
    }
}

} // namespace korvex
