#pragma once

#include "PosixFile.h"
#include "ReplacementFile.h"

#include <string>

namespace korvex {

// A whole new file written through a ReplacementFile: a temporary file in the
// target's folder that takes the target's name only when Commit() is called,
// (no flush of its own: as cp, it leaves that to the system). Unless overwrite is given, an
// existing target (any kind of entry, a link to nothing too) is refused when opening and again when
// committing, where the name is claimed with a hard link so a file that appeared meanwhile is not
// replaced. Never writes in place: a folder that cannot take a temporary file is a failure, and so
// is anything but a finished commit, which leaves no file behind.
class NewFile {
public:
    NewFile() = default;
    ~NewFile() { Abandon(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool Open(const std::string& target, bool overwrite, std::string& reason);
    PosixFile& File() { return replacement_.File(); }
    const std::string& TemporaryPath() const { return replacement_.TemporaryPath(); }
    // A path that opens the file being written, for reading it back before
    // the commit: the temporary file's, or its descriptor's under /proc when
    // it has no name.
    std::string ReadBackPath();

    bool Commit(std::string& reason);
    void Abandon() { replacement_.Abandon(); }

    // True when anything at all stands at path (links are not followed).
    static bool Exists(const std::string& path);

private:
    ReplacementFile replacement_;
    std::string target_;
    bool overwrite_ = false;
};

} // namespace korvex
