/*
 * Turns a chosen block into one call of the conversion callback, after the user has named a target
 * and agreed to replace what stands there. Run works out the offered name and takes one of two
 * paths: a save dialog for a single file, or a folder chooser for the frames of a video. Both loop
 * until the user cancels, which ends the command without a call, or settles on a target, which
 * makes one call.
 */
#include "ui/commands/ConvertCommand.h"

#include "ui/commands/ExtractCommand.h"
#include "ui/dialogs/PlainFileName.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace korvex {

using media::BlockConverter;

const QString ConvertCommand::Title = QStringLiteral("Extract block as PNG/WAV");

ConvertCommand::ConvertCommand(Prompts& prompts, QWidget* parent, QString outputDir,
                               Conversion conversion)
    : prompts_(prompts), parent_(parent), outputDir_(std::move(outputDir)),
      conversion_(std::move(conversion)) {}

// The name passes through the file system's 8-bit encoding and back, because ConvertedName works
// on std::string while the dialogs take QString.
QString ConvertCommand::ConvertedFileName(const QString& rowText, int32_t blockNumber,
                                          BlockConverter::Target target) {
    const QByteArray plain = QFile::encodeName(PlainFileName::Of(rowText, blockNumber));
    return QFile::decodeName(
        QByteArray::fromStdString(BlockConverter::ConvertedName(plain.toStdString(), target)));
}

QStringList ConvertCommand::FilterPairs(BlockConverter::Target target) {
    const QString all = QStringLiteral("All Files (*.*)|*.*");
    if (target == BlockConverter::Target::Wav) {
        return {QStringLiteral("WAV sound (*.wav)|*.wav"), all};
    }
    return {QStringLiteral("PNG picture (*.png)|*.png"), all};
}

bool ConvertCommand::Exists(const QString& path) {
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // existing.
    const auto status = std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), ec);
    // Anything at the name, or a test that failed: ask first.
    return status.type() != std::filesystem::file_type::not_found;
}

void ConvertCommand::Run(const QString& rowText, int32_t blockNumber,
                         BlockConverter::Target target) {
    const QString name = ConvertedFileName(rowText, blockNumber, target);
    // None matches neither branch, so no dialog opens for it.
    if (target == BlockConverter::Target::Frames) {
        RunFolder(name, blockNumber);
    } else if (target != BlockConverter::Target::None) {
        RunFile(name, blockNumber, target);
    }
}

void ConvertCommand::RunFile(const QString& fileName, int32_t blockNumber,
                             BlockConverter::Target target) {
    const std::unique_ptr<SaveDialog> dialog = prompts_.NewSaveDialog(parent_);
    SaveDialogSetup setup;
    setup.title = Title;
    setup.directory = outputDir_;
    setup.filters = FilterPairs(target);
    setup.fileName = fileName;
    setup.filterIndex = 1;
    // Set up once, outside the loop: answering No shows the same dialog object again.
    dialog->Prepare(setup);
    for (;;) {
        if (dialog->Show() == SaveDialog::Outcome::Cancelled) {
            return;
        }
        const QString path = dialog->Path();
        // A folder, a FIFO, a device or a socket is refused by the write,
        // which logs why; only a file is asked about.
        if (!ExtractCommand::ExistsAsFile(path) ||
            prompts_.AskYesNo(parent_, Title, ExtractCommand::ReplaceQuestion(path))) {
            conversion_(blockNumber, path, target);
            return;
        }
    }
}

void ConvertCommand::RunFolder(const QString& folderName, int32_t blockNumber) {
    QString start = outputDir_;
    for (;;) {
        const std::optional<QString> chosen = prompts_.ChooseFolder(parent_, Title, start);
        if (!chosen) {
            return;
        }
        // After a No the chooser starts from the folder just picked, not from outputDir_.
        start = *chosen;
        // Choosing /home/u/out for clip.frames asks about and passes on /home/u/out/clip.frames,
        // not the chosen folder itself.
        const QString path = QDir(*chosen).filePath(folderName);
        if (!Exists(path) ||
            prompts_.AskYesNo(parent_, Title, ExtractCommand::ReplaceQuestion(path))) {
            conversion_(blockNumber, path, BlockConverter::Target::Frames);
            return;
        }
    }
}

} // namespace korvex
