#pragma once

#include <QMimeData>
#include <QStringList>

#include <functional>

namespace korvex {

// The data of blocks dragged out of the list: a list of files (text/uri-list)
// that is offered at once and written only when the drop target first asks
// for it, so a drag starts without waiting for its bytes. write makes the
// files and returns their paths (none when cancelled or failed); it runs
// once, and the list it gave is what every later request gets.
class BlockFiles : public QMimeData {
    Q_OBJECT
public:
    using Writer = std::function<QStringList()>;

    explicit BlockFiles(Writer write);

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;
    // Whether the files have been written (or their writing was tried).
    bool Written() const { return written_; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    Writer write_;
    mutable QStringList files_;
    mutable bool written_ = false;
    mutable bool writing_ = false;
};

} // namespace korvex
