#include "cli/mount/ArchiveFileSystem.h"

#include "operations/batch/BatchPlan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace korvex::cli {

bool ArchiveFileSystem::Build(const std::string& archivePath, const BlockTables& tables,
                              std::string& error) {
    FileError reason;
    if (!archive_.OpenForReading(archivePath, reason)) {
        error = ArchiveFile::OpenFailure(archivePath, reason.Text);
        return false;
    }
    if (::fstat(archive_.Descriptor(), &archiveStatus_) != 0 ||
        !FileIdentity::OfDescriptor(archive_.Descriptor(), mounted_)) {
        error = "Cannot look at the archive \"" + archivePath +
                "\": " + PosixFile::SystemText(errno) + ".";
        return false;
    }
    const std::filesystem::path path(archivePath);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        error = "Cannot open the folder of the archive \"" + archivePath +
                "\": " + PosixFile::SystemText(errno) + ".";
        return false;
    }
    name_ = path.filename().string();

    // The names of extract --all: the same plan, in a folder that exists.
    BatchPlan plan;
    if (!BatchPlan::MakeAll(tables, "/", plan, error)) {
        return false;
    }
    files_.reserve(plan.Items().size());
    for (BatchItem& item : plan.Items()) {
        File file;
        file.name = std::move(item.FileName);
        FileError failure;
        if (!file.data.Locate(tables, item.BlockNumber, failure)) {
            error = failure.Text;
            return false;
        }
        FileError outside;
        file.inside = file.data.CheckInside(mounted_.Size, outside);
        files_.push_back(std::move(file));
    }
    byName_.reserve(files_.size());
    for (std::size_t i = 0; i < files_.size(); ++i) {
        byName_.emplace(files_[i].name, i);
    }
    return true;
}

int64_t ArchiveFileSystem::Find(std::string_view name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? -1 : static_cast<int64_t>(found->second);
}

void ArchiveFileSystem::Common(struct stat& status) const {
    status = {};
    status.st_uid = ::getuid();
    status.st_gid = ::getgid();
    status.st_atim = archiveStatus_.st_atim;
    status.st_mtim = archiveStatus_.st_mtim;
    status.st_ctim = archiveStatus_.st_ctim;
    status.st_blksize = 4096;
}

void ArchiveFileSystem::FolderStatus(struct stat& status) const {
    Common(status);
    status.st_ino = RootInode;
    status.st_mode = S_IFDIR | 0555;
    status.st_nlink = 2;
    status.st_size = 0;
}

void ArchiveFileSystem::FileStatus(std::size_t file, struct stat& status) const {
    Common(status);
    status.st_ino = file + 2;
    status.st_mode = S_IFREG | 0444;
    status.st_nlink = 1;
    status.st_size = files_[file].data.Size();
    status.st_blocks = (files_[file].data.Size() + 511) / 512;
}

void ArchiveFileSystem::Totals(struct statvfs& totals) const {
    totals = {};
    totals.f_bsize = 4096;
    totals.f_frsize = 4096;
    totals.f_blocks = static_cast<fsblkcnt_t>((mounted_.Size + 4095) / 4096);
    totals.f_files = files_.size() + 1;
    totals.f_namemax = 255;
    totals.f_flag = ST_RDONLY | ST_NOSUID | ST_NODEV;
}

ArchiveFileSystem::~ArchiveFileSystem() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

bool ArchiveFileSystem::ArchiveChanged() const {
    FileIdentity open;
    FileIdentity named;
    return !FileIdentity::OfDescriptor(archive_.Descriptor(), open) || !open.Unchanged(mounted_) ||
           !FileIdentity::OfEntry(folder_, name_, named) || !named.SameFile(mounted_);
}

int ArchiveFileSystem::Locate(std::size_t file, std::size_t size, int64_t offset, int64_t& position,
                              std::size_t& length) const {
    position = 0;
    length = 0;
    if (file >= files_.size() || offset < 0) {
        return -EINVAL;
    }
    const File& block = files_[file];
    if (!block.inside) {
        return -EIO;
    }
    if (offset >= block.data.Size() || size == 0) {
        return 0;
    }
    if (ArchiveChanged()) {
        return -EIO;
    }
    block.data.Span(offset, size, position, length);
    return 0;
}

} // namespace korvex::cli
