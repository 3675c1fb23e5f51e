#pragma once

#include "ui/dialogs/Prompts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

namespace korvex {

// "Extract block to file...": lets the user choose the output file in the save
// dialog, asks before an existing file is replaced, and hands the block and
// the path to the extraction, which logs the outcome. The command itself logs
// nothing and shows no failure.
class ExtractCommand {
public:
    using Extraction = std::function<void(int32_t blockNumber, const QString& path)>;

    static const QString Title;

    ExtractCommand(Prompts& prompts, QWidget* parent, QString outputDir, Extraction extraction);

    // Runs the command for the selected row: its text and its block number.
    void Run(const QString& rowText, int32_t blockNumber);

    // The dialog's filter: nine description and pattern pairs joined by "|".
    static QString FilterText();
    static QStringList FilterPairs();
    // The pair preselected for a row name, counted from 1.
    static int FilterIndexFor(const QString& rowText);
    // True for every existing entry that is not a folder, dot-files and links
    // included; also true when the test itself fails, so the user is asked.
    static bool ExistsAsFile(const QString& path);
    static QString ReplaceQuestion(const QString& path);

private:
    Prompts& prompts_;
    QWidget* parent_;
    QString outputDir_;
    Extraction extraction_;
};

} // namespace korvex
