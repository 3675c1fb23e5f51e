#pragma once

#include "cli/mount/MountNames.h"

#include "format/BlockTables.h"

#include "io/PosixFile.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::cli {

// The read-only folder korvex-cli mount shows: one ordinary file per block,
// named as extract --all names it, holding the block's data bytes. Everything
// is answered from the loaded tables, which the object reads but does not
// copy; after Build it only reads, so many threads may call it at once.
//
// Inode numbers stand for blocks: the folder is 1, block b is b + 1. Files
// have mode 0444 and the folder 0555, both owned by the mounting user, with
// the archive's times. A block with a negative size is an empty file. Reads
// go to the archive, kept open, by pread or splice. A read gives EIO when the
// block's range lies past the end the archive had at mount, or when the
// archive has changed since: another size, modification or change time or
// link count of the file open, looked at through the descriptor. A rename or
// removal of the archive, or another file renamed over it, moves its change
// time and link count, so the path is never looked at again; a mount on the
// archive's own folder reads on as usual.
class ArchiveFileSystem {
public:
    static constexpr uint64_t RootInode = 1;

    // Opens the archive and indexes the names of tables (loaded from
    // archivePath), which must outlive this object. False with a
    // description when the archive cannot be opened.
    bool Build(const std::string& archivePath, const BlockTables& tables, std::string& error);

    int32_t Blocks() const { return names_.Count(); }
    static uint64_t InodeOf(int32_t blockNumber) { return static_cast<uint64_t>(blockNumber) + 1; }
    // The block of a file's inode number, or 0 when it names none.
    int32_t BlockOf(uint64_t inode) const;

    std::string_view NameOf(int32_t blockNumber) const { return names_.NameOf(blockNumber); }
    // The block a name in the folder stands for, or 0.
    int32_t Find(std::string_view name) const { return names_.Find(name); }

    void FolderStatus(struct stat& status) const;
    void FileStatus(int32_t blockNumber, struct stat& status) const;
    void Totals(struct statvfs& totals) const;

    // False once the archive differs from what was mounted.
    bool Unchanged() const;

    // Where in the archive a read of up to size bytes at offset of a block
    // lies: 0 with position and length (0 at or past the file's end), or a
    // negative errno value. The bytes are then read from Descriptor() at
    // position.
    int Locate(int32_t blockNumber, std::size_t size, int64_t offset, int64_t& position,
               std::size_t& length) const;
    int Descriptor() const { return archive_.Descriptor(); }

    // The bytes this object holds beside the tables.
    std::size_t HeldBytes() const { return names_.HeldBytes(); }

private:
    void Common(struct stat& status) const;

    const BlockTables* tables_ = nullptr;
    MountNames names_;
    PosixFile archive_;
    struct stat mounted_ {};
    uid_t user_ = 0;
    gid_t group_ = 0;
};

} // namespace korvex::cli
