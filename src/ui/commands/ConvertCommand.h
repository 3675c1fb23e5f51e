#pragma once

#include "ui/dialogs/Prompts.h"

#include "media/convert/BlockConverter.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

namespace korvex {

// "Extract block as PNG/WAV...": the block converted as korvex-cli extract
// --convert converts it. A picture, a palette or a sound goes to a file the
// user chooses in the save dialog, which offers the converted name
// (NAME.png, NAME.wav); a video goes to the folder NAME.frames inside a
// folder the user chooses. Replacing what stands at the target is asked
// first, as "Extract block to file..." asks; No shows the dialog again.
// The conversion itself (and its log entry) is the window's.
class ConvertCommand {
public:
    using Conversion = std::function<void(int32_t blockNumber, const QString& path,
                                          media::BlockConverter::Target target)>;

    static const QString Title;

    ConvertCommand(Prompts& prompts, QWidget* parent, QString outputDir, Conversion conversion);

    // Runs the command for the selected row: its text, its block number
    // and what its block converts to (not None).
    void Run(const QString& rowText, int32_t blockNumber, media::BlockConverter::Target target);

    // The name the dialog offers: the row's name made safe as for "Extract
    // block to file...", with the target's extension.
    static QString ConvertedFileName(const QString& rowText, int32_t blockNumber,
                                     media::BlockConverter::Target target);
    // The save dialog's filters for a target: its own type first, then all
    // files.
    static QStringList FilterPairs(media::BlockConverter::Target target);
    // True for every existing entry at path, a folder or a link included.
    static bool Exists(const QString& path);

private:
    void RunFile(const QString& fileName, int32_t blockNumber,
                 media::BlockConverter::Target target);
    void RunFolder(const QString& folderName, int32_t blockNumber);

    Prompts& prompts_;
    QWidget* parent_;
    QString outputDir_;
    Conversion conversion_;
};

} // namespace korvex
