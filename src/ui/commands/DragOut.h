#pragma once

#include "format/BlockTables.h"
#include "operations/OperationScreen.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace korvex {
class BlockFiles;
}

namespace korvex {

// Blocks dragged out of the block list onto another program (a file manager,
// an image editor, a terminal) as files. The drag starts at once with a list
// of files; the files are written, as "Extract selected blocks to folder..."
// writes them (the same names, the room checked first, the progress window
// with Cancel, one log entry), when the drop target first asks for the list,
// into a folder of their own for each drag inside a private folder of the
// user's runtime folder (else the cache folder), made on the first drag with
// only the user's access and removed with everything in it when this goes.
class DragOut : public QObject {
    Q_OBJECT
public:
    // Runs the writing; the window wraps it so that its commands are off
    // meanwhile.
    using Runner = std::function<void(const std::function<void()>& work)>;

    DragOut(const BlockTables& tables, int32_t bufferSize, OperationScreen& screen, Runner run,
            QObject* parent = nullptr);
    ~DragOut() override;

    // Drags blocks (in block order) from source. Returns false, with the
    // reason in the log, when no drag was started: the files would not fit,
    // or no private folder can be made.
    bool Start(QWidget* source, const std::vector<int32_t>& blocks);
    // The drag's data for blocks, before the drag: nullptr, with the reason
    // in the log, when the files would not fit or have no folder.
    BlockFiles* Prepare(const std::vector<int32_t>& blocks);

    // The private folder, empty until the first drag.
    const QString& Folder() const { return folder_; }
    // Where the files of the next drag would go; makes the private folder.
    // Empty, with the reason in error, when it cannot be made.
    QString NextDragFolder(std::string& error);

    // The files of blocks, written into folder now; none when cancelled.
    QStringList Write(const std::vector<int32_t>& blocks, const QString& folder);

private:
    void Remove();

    const BlockTables& tables_;
    int32_t bufferSize_;
    OperationScreen& screen_;
    Runner run_;
    QString folder_;
    int drags_ = 0;
};

} // namespace korvex
