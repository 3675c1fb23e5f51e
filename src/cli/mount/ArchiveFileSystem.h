#pragma once

#include "format/BlockReader.h"
#include "format/BlockTables.h"

#include "io/FileIdentity.h"
#include "io/PosixFile.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvex::cli {

// The read-only folder korvex-cli mount shows: one ordinary file per block,
// named as extract --all names it, holding the block's data bytes. Built
// once from the loaded tables; afterwards it only reads, so many threads may
// call it at once.
//
// Files have mode 0444 and the folder 0555, both owned by the mounting user,
// with the archive's times. A block with a negative size is an empty file.
// Reads go to the archive, kept open, with pread. A read gives EIO when the
// block's range lies past the end the archive had at mount, or when the
// archive has changed (its size, modification or change time, looked at
// through the descriptor kept open) or the name in its folder no longer
// names it. The folder is held open from before the mount, so that a mount
// on the archive's own folder still finds the name beneath the mount.
class ArchiveFileSystem {
public:
    // The folder's inode number; block i (from 0) has i + 2.
    static constexpr uint64_t RootInode = 1;

    // Opens the archive and its folder and takes the names and ranges from
    // tables (loaded from archivePath). False with a description when the
    // archive cannot be opened.
    bool Build(const std::string& archivePath, const BlockTables& tables, std::string& error);

    ArchiveFileSystem() = default;
    ~ArchiveFileSystem();
    ArchiveFileSystem(const ArchiveFileSystem&) = delete;
    ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

    std::size_t Files() const { return files_.size(); }
    const std::string& NameOf(std::size_t file) const { return files_[file].name; }

    // The file of a name in the folder, or -1.
    int64_t Find(std::string_view name) const;

    void FolderStatus(struct stat& status) const;
    void FileStatus(std::size_t file, struct stat& status) const;
    void Totals(struct statvfs& totals) const;

    // Where in the archive a read of up to size bytes at offset of a file
    // lies: 0 with position and length (0 at or past the file's end), or a
    // negative errno value. The bytes are then read from Descriptor() at
    // position, by pread or by splice into the kernel's pipe.
    int Locate(std::size_t file, std::size_t size, int64_t offset, int64_t& position,
               std::size_t& length) const;
    int Descriptor() const { return archive_.Descriptor(); }

private:
    struct File {
        std::string name;
        BlockReader data; // located, not attached: FUSE reads the descriptor
        bool inside = true;
    };

    bool ArchiveChanged() const;
    void Common(struct stat& status) const;

    PosixFile archive_;
    int folder_ = -1;  // O_PATH, closed with the object
    std::string name_; // the archive's name in folder_
    FileIdentity mounted_;
    struct stat archiveStatus_ {};
    std::vector<File> files_;
    std::unordered_map<std::string_view, std::size_t> byName_;
};

} // namespace korvex::cli
