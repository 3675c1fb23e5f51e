#include "ui/commands/BlockFiles.h"

#include <QUrl>

namespace korvex {

namespace {

const QString UriList = QStringLiteral("text/uri-list");

} // namespace

BlockFiles::BlockFiles(Writer write) : write_(std::move(write)) {}

bool BlockFiles::hasFormat(const QString& mimeType) const {
    return mimeType == UriList;
}

QStringList BlockFiles::formats() const {
    return {UriList};
}

QVariant BlockFiles::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != UriList) {
        return {};
    }
    if (!written_) {
        // A request that comes while the files are being written (the
        // progress window lets events through) gets nothing yet.
        if (writing_) {
            return {};
        }
        writing_ = true;
        files_ = write_();
        writing_ = false;
        written_ = true;
    }
    if (type.id() == QMetaType::QVariantList || type.id() == QMetaType::QUrl) {
        QVariantList urls;
        for (const QString& file : files_) {
            urls.append(QUrl::fromLocalFile(file));
        }
        return urls;
    }
    // RFC 2483: one URI a line, each line ended by CR LF.
    QByteArray list;
    for (const QString& file : files_) {
        list += QUrl::fromLocalFile(file).toEncoded() + "\r\n";
    }
    return list;
}

} // namespace korvex
