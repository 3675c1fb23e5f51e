#pragma once

#include "io/FileError.h"

#include "io/PosixFile.h"
#include "io/output/SafeOutputFile.h"

#include <string>

namespace korvex {

// A whole new file written through a SafeOutputFile: an unnamed or
// temporary file in the target's folder that takes the target's name only
// when Commit() is called. Unless overwrite is given, the name is claimed
// without replacing anything (an existing entry of any kind, a link to
// nothing too, is refused when opening and again when committing). Never
// writes in place: a folder that takes no new file is a failure, and so is
// anything but a finished commit, which leaves no file behind.
class NewFile {
public:
    NewFile() = default;
    ~NewFile() { Abandon(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool Open(const std::string& target, bool overwrite, FileError& reason);
    PosixFile& File() { return replacement_.File(); }
    // A path that opens the file being written, for reading it back before
    // the commit: its descriptor's under /proc.
    std::string ReadBackPath();

    bool Commit(FileError& reason);
    void Abandon() { replacement_.Abandon(); }

    // True when anything at all stands at path (links are not followed).
    static bool Exists(const std::string& path);

private:
    SafeOutputFile replacement_;
};

} // namespace korvex
