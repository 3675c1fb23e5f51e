/*
 * Answers what a read-only mount asks about names, attributes and data positions, from block
 * tables held elsewhere and one open archive. Build has to succeed first: it opens the file,
 * records its status in mounted_ and indexes the names. The status calls draw on that record, and
 * Locate turns a block and an offset into an archive position once Unchanged has compared the
 * record with the file as it is now.
 */
#include "cli/mount/ArchiveFileSystem.h"

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvex::cli {

bool ArchiveFileSystem::Build(const std::string& archivePath, const BlockTables& tables,
                              std::string& error) {
    FileError reason;
    if (!archive_.OpenForReading(archivePath, reason)) {
        error = ArchiveFile::OpenFailure(archivePath, reason.Text);
        return false;
    }
    // Taken through the descriptor, so the record describes the very file that reads will use,
    // even if the path has come to name another.
    if (::fstat(archive_.Descriptor(), &mounted_) != 0) {
        error = "Cannot look at the archive \"" + archivePath +
                "\": " + PosixFile::SystemText(errno) + ".";
        return false;
    }
    user_ = ::getuid();
    group_ = ::getgid();
    tables_ = &tables;
    names_.Build(tables);
    return true;
}

int32_t ArchiveFileSystem::BlockOf(uint64_t inode) const {
    // Compared in 64 bits before narrowing, so a huge inode cannot wrap to a real block. With 3
    // blocks, inodes 2 to 4 give 1 to 3.
    if (inode < 2 || inode - 1 > static_cast<uint64_t>(Blocks())) {
        return 0;
    }
    return static_cast<int32_t>(inode - 1);
}

void ArchiveFileSystem::Common(struct stat& status) const {
    status = {};
    status.st_uid = user_;
    status.st_gid = group_;
    status.st_atim = mounted_.st_atim;
    status.st_mtim = mounted_.st_mtim;
    status.st_ctim = mounted_.st_ctim;
    status.st_blksize = 4096;
}

void ArchiveFileSystem::FolderStatus(struct stat& status) const {
    Common(status);
    status.st_ino = RootInode;
    status.st_mode = S_IFDIR | 0555;
    status.st_nlink = 2;
    status.st_size = 0;
}

void ArchiveFileSystem::FileStatus(int32_t blockNumber, struct stat& status) const {
    Common(status);
    const int32_t size = std::max<int32_t>(tables_->RangeOf(blockNumber).Size, 0);
    status.st_ino = InodeOf(blockNumber);
    status.st_mode = S_IFREG | 0444;
    status.st_nlink = 1;
    status.st_size = size;
    status.st_blocks = (size + 511) / 512;
}

void ArchiveFileSystem::Totals(struct statvfs& totals) const {
    totals = {};
    totals.f_bsize = 4096;
    totals.f_frsize = 4096;
    totals.f_blocks = static_cast<fsblkcnt_t>((mounted_.st_size + 4095) / 4096);
    // The extra one is the root folder.
    totals.f_files = static_cast<fsfilcnt_t>(Blocks()) + 1;
    totals.f_namemax = 255;
    totals.f_flag = ST_RDONLY | ST_NOSUID | ST_NODEV;
}

bool ArchiveFileSystem::Unchanged() const {
    struct stat now {};
    // A failed fstat counts as a change.
    return ::fstat(archive_.Descriptor(), &now) == 0 && now.st_dev == mounted_.st_dev &&
           now.st_ino == mounted_.st_ino && now.st_size == mounted_.st_size &&
           now.st_nlink == mounted_.st_nlink && now.st_mtim.tv_sec == mounted_.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == mounted_.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == mounted_.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == mounted_.st_ctim.tv_nsec;
}

int ArchiveFileSystem::Locate(int32_t blockNumber, std::size_t size, int64_t offset,
                              int64_t& position, std::size_t& length) const {
    position = 0;
    length = 0;
    if (!tables_->HasBlock(blockNumber) || offset < 0) {
        return -EINVAL;
    }
    const BlockRange range = tables_->RangeOf(blockNumber);
    FileError outside;
    if (!BlockReader::CheckInside(range, mounted_.st_size, outside)) {
        return -EIO;
    }
    // A negative Size also ends here, since offset is at least 0, so the subtraction below leaves
    // at least 1 byte.
    if (offset >= range.Size || size == 0) {
        return 0;
    }
    if (!Unchanged()) {
        return -EIO;
    }
    position = range.Start + offset;
    // With Size 100, offset 90 and size 4096 this gives 10: a read stops at the block's end.
    length = static_cast<std::size_t>(
        std::min<int64_t>(static_cast<int64_t>(size), range.Size - offset));
    return 0;
}

} // namespace korvex::cli
