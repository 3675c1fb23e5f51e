#include "ui/commands/OpenStartFolder.h"

#include <QDir>
#include <QFileInfo>

namespace korvex {

QString OpenStartFolder::For(const QString& selectedArchive, const QString& outputDir) {
    // A path without a slash names no folder: it would only stand for the
    // working folder, which the user did not choose.
    if (selectedArchive.contains(QLatin1Char('/'))) {
        const QFileInfo folder(QFileInfo(selectedArchive).absolutePath());
        if (folder.isDir()) {
            return folder.absoluteFilePath();
        }
    }
    if (!outputDir.isEmpty()) {
        const QFileInfo output(outputDir);
        if (output.isDir()) {
            return output.absoluteFilePath();
        }
    }
    return QDir::homePath();
}

} // namespace korvex
