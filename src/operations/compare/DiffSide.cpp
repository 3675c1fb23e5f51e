/*
 * Builds either kind of side in the same shape, so that a comparison can treat blocks and files
 * alike. An archive's entries come from its loaded tables and a folder's from a directory listing;
 * no entry's data is read here.
 */
#include "operations/compare/DiffSide.h"

#include "format/Cp1252Utf8.h"
#include "operations/batch/UniqueNames.h"
#include "operations/extract/SafeFileName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

namespace korvex {

// The side keeps a pointer to tables, which must outlive it.
DiffSide DiffSide::OfArchive(const BlockTables& tables, int32_t rows, bool fileNames) {
    DiffSide side;
    side.Location = tables.ArchivePath;
    side.Tables = &tables;
    UniqueNames names;
    side.Entries.reserve(static_cast<std::size_t>(std::max(rows, 0)));
    for (int32_t block = 1; block <= rows && tables.HasBlock(block); ++block) {
        DiffEntry entry;
        entry.Block = block;
        entry.CutName = std::string(tables.NameOf(block));
        entry.Name = Cp1252ToUtf8(entry.CutName);
        entry.Size = tables.RangeOf(block).Size;
        // Names are claimed in block order, so a second block with the safe name "MUSIC.AUD" gets
        // "MUSIC (2).AUD". Skipping or reordering blocks would shift these numbers and break the
        // match with a folder's files.
        entry.FileName = names.Claim(SafeFileName::Make(entry.CutName, block));
        entry.Key = fileNames ? entry.FileName : entry.CutName;
        side.Entries.push_back(std::move(entry));
    }
    return side;
}

bool DiffSide::OfFolder(const std::string& folder, DiffSide& side, std::string& error) {
    side = DiffSide{};
    side.IsFolder = true;
    side.Location = folder;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        error = "Cannot read the folder \"" + folder + "\": " + std::strerror(errno) + ".";
        return false;
    }
    const int descriptor = ::dirfd(directory);
    while (const dirent* item = ::readdir(directory)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat status {};
        // Without AT_SYMLINK_NOFOLLOW a link to an ordinary file would pass the S_ISREG test. An
        // item that vanished since it was listed is skipped too.
        if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode)) {
            continue; // folders, links and special files are no blocks
        }
        // Must precede the cast to int32_t below, which could not hold a larger size.
        if (status.st_size > std::numeric_limits<int32_t>::max()) {
            error = "The file \"" + folder + "/" + name + "\" is larger than a block can be.";
            ::closedir(directory);
            return false;
        }
        DiffEntry entry;
        entry.Key = name;
        entry.CutName = name;
        entry.Name = name;
        entry.FileName = name;
        entry.Size = static_cast<int32_t>(status.st_size);
        side.Entries.push_back(std::move(entry));
    }
    ::closedir(directory);
    // readdir promises no order, and the comparison relies on name order for files without a
    // partner.
    std::sort(side.Entries.begin(), side.Entries.end(),
              [](const DiffEntry& a, const DiffEntry& b) { return a.Key < b.Key; });
    return true;
}

} // namespace korvex
