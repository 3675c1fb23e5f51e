#pragma once

#include "io/FileError.h"

#include "io/PosixFile.h"

#include <string>

namespace korvex {

// A folder held open whose files are opened for reading by names relative to
// it. Confined, a name must lead to a file inside the folder: no absolute
// name, no ".." part and no link leading out. The kernel checks that while
// it resolves the name (openat2 with RESOLVE_BENEATH); a kernel without
// openat2 has the name opened part by part with O_NOFOLLOW, so there no link
// is followed at all. Not confined, a name is opened as given (relative to
// the folder).
class ReadFolder {
public:
    enum class Result { Opened, Outside, Failed };

    ReadFolder() = default;
    ~ReadFolder();
    ReadFolder(const ReadFolder&) = delete;
    ReadFolder& operator=(const ReadFolder&) = delete;

    // Opens the folder at path ("" is the current folder).
    bool Open(const std::string& path, FileError& reason);

    // Opens name into file (an ordinary file, as PosixFile::OpenForReading
    // takes). Outside, with a reason, when confined and the name leads out of
    // the folder or through a link that cannot be checked; Failed with the
    // system's reason otherwise.
    Result OpenFile(const std::string& name, bool confined, PosixFile& file,
                    FileError& reason) const;

    // The folder's descriptor (O_PATH), -1 before Open.
    int FolderDescriptor() const { return descriptor_; }

    // Turns openat2 off for the whole process, so that the part-by-part open
    // is used as on a kernel without it: for tests.
    static void AllowOpenat2(bool allow);

private:
    Result OpenPartByPart(const std::string& name, PosixFile& file, FileError& reason) const;

    int descriptor_ = -1;
};

} // namespace korvex
