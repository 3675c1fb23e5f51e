/*
 * Hands blocks to another program as files that are written late. Start gets the drag data from
 * Prepare, which makes a folder for this drag, checks names and room, and returns a BlockFiles
 * that calls Write when the list is first asked for. Write runs the batch through the runner and
 * returns the paths. The private folder stays until this object is destroyed, so the target can
 * still read the files after the drop.
 */
#include "ui/commands/DragOut.h"

#include "ui/commands/BlockFiles.h"

#include "operations/Guarded.h"
#include "operations/LogEntry.h"
#include "operations/Percent.h"
#include "operations/ScreenProgress.h"
#include "operations/batch/BatchExtract.h"
#include "operations/batch/BatchPlan.h"
#include "operations/batch/BatchRoom.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QStandardPaths>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace korvex {

namespace {

// FromPath and ToPath convert between Qt's strings and the file system's own encoding, which the
// batch code and the system calls use.
QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The user's runtime folder when it is a folder of the user's own, else the
// cache folder (made when missing).
std::string BaseFolder() {
    // An unset or relative value, or a folder owned by someone else, falls through to the cache
    // folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &status) == 0 &&
        S_ISDIR(status.st_mode) && status.st_uid == ::getuid()) {
        return runtime;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QDir().mkpath(cache);
    return ToPath(cache);
}

// Collects the files the batch wrote.
class WrittenFiles : public BatchWatcher {
public:
    // Only a reference to the plan is kept, so the plan must outlive the watcher.
    explicit WrittenFiles(const BatchPlan& plan) : plan_(plan) {}
    void BlockFinished(const BatchItem& item, BatchOutcome outcome, const std::string&) override {
        // Blocks with another outcome stay out of the list, so the target is not pointed at files
        // this batch did not write.
        if (outcome == BatchOutcome::Extracted) {
            files.append(FromPath(plan_.PathOf(item.FileName)));
        }
    }
    QStringList files;

private:
    const BatchPlan& plan_;
};

} // namespace

DragOut::DragOut(const BlockTables& tables, int32_t bufferSize, OperationScreen& screen, Runner run,
                 QObject* parent)
    : QObject(parent), tables_(tables), bufferSize_(bufferSize), screen_(screen),
      run_(std::move(run)) {}

DragOut::~DragOut() {
    Remove();
}

void DragOut::Remove() {
    if (folder_.isEmpty()) {
        return;
    }
    // Only the folder this program made, and what it wrote there; a link in
    // it is removed, never followed.
    std::error_code ignored;
    // With the error code overload, a failed removal does not throw a filesystem_error out of the
    // destructor.
    std::filesystem::remove_all(ToPath(folder_), ignored);
    folder_.clear();
}

QString DragOut::NextDragFolder(std::string& error) {
    if (folder_.isEmpty()) {
        // mkdtemp replaces the six X in place, so made holds the real path afterwards.
        std::string made = BaseFolder() + "/korvex-drag-XXXXXX";
        // mkdtemp makes it with only the user's access.
        if (::mkdtemp(made.data()) == nullptr) {
            error = "Cannot make a folder for the dragged blocks in \"" + BaseFolder() +
                    "\": " + std::strerror(errno) + ".";
            return {};
        }
        folder_ = FromPath(made);
    }
    // The first drag gets "/1" under the private folder, the second "/2". The count moves on even
    // when mkdir fails, so a number is not tried twice.
    const QString next = folder_ + QStringLiteral("/%1").arg(++drags_);
    if (::mkdir(ToPath(next).c_str(), 0700) != 0) {
        error = "Cannot make the folder \"" + ToPath(next) + "\": " + std::strerror(errno) + ".";
        return {};
    }
    return next;
}

bool DragOut::Start(QWidget* source, const std::vector<int32_t>& blocks) {
    BlockFiles* files = Prepare(blocks);
    if (files == nullptr) {
        return false;
    }
    auto* drag = new QDrag(source);
    // The drag takes ownership of files. The result true below means that a drag ran, not that
    // anything was dropped.
    drag->setMimeData(files);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    return true;
}

BlockFiles* DragOut::Prepare(const std::vector<int32_t>& blocks) {
    // An empty selection adds no log entry, unlike the failures below.
    if (blocks.empty()) {
        return nullptr;
    }
    std::string error;
    const QString folder = NextDragFolder(error);
    BatchPlan plan;
    // The names and the room are settled before the drag, as for any batch:
    // a drag of more than the folder's file system holds is refused here.
    const bool planned =
        !folder.isEmpty() &&
        RunGuarded(
            [&] {
                // The room is checked only once the plan is made. This plan is then dropped; Write
                // makes its own from the same blocks and folder.
                return BatchPlan::Make(tables_, blocks, ToPath(folder), plan, error) &&
                       BatchRoom::Check(plan, OverwriteMode::Always, error);
            },
            error);
    if (!planned) {
        screen_.AddLog(LogEntry::Error(error));
        return nullptr;
    }
    // blocks and folder are copied because the request comes after this call has returned. The
    // DragOut itself is captured by pointer and must still exist then.
    return new BlockFiles([this, blocks, folder] { return Write(blocks, folder); });
}

QStringList DragOut::Write(const std::vector<int32_t>& blocks, const QString& folder) {
    QStringList written;
    // The work fills written by reference, so the runner has to finish it before returning.
    run_([&] {
        std::string error;
        BatchPlan plan;
        if (!RunGuarded(
                [&] { return BatchPlan::Make(tables_, blocks, ToPath(folder), plan, error); },
                error)) {
            screen_.AddLog(LogEntry::Error(error));
            return;
        }
        screen_.ClearCancelled();
        WrittenFiles files(plan);
        BatchSummary summary;
        {
            // The inner scope ends the progress before the log entry is added.
            ScreenProgress progress(screen_, CopyPercent, ScreenProgress::Bar::WhenChanged);
            summary = BatchExtract::Run(plan, tables_, bufferSize_, OverwriteMode::Always, progress,
                                        &files);
        }
        screen_.AddLog(summary.Entry(ToPath(folder), bufferSize_));
        // A cancelled drag gives the drop target nothing.
        if (!summary.Aborted) {
            written = files.files;
        }
    });
    return written;
}

} // namespace korvex
