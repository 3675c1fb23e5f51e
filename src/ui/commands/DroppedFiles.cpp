/*
 * Filters dropped URLs down to distinct local files, keeping the order of the drop.
 */
#include "ui/commands/DroppedFiles.h"

#include <QFileInfo>
#include <QMimeData>
#include <QSet>
#include <QUrl>

namespace korvex {

QStringList DroppedFiles::Of(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    QSet<QString> seen;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile()) {
            continue;
        }
        // The canonical path resolves links, so a link and its target count as one file. The
        // caller still gets the absolute path of whichever came first.
        const QString identity = info.canonicalFilePath();
        if (seen.contains(identity)) {
            continue;
        }
        seen.insert(identity);
        files << info.absoluteFilePath();
    }
    return files;
}

} // namespace korvex
