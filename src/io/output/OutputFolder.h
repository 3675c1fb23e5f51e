#pragma once

#include "io/FileError.h"

#include <string>
#include <sys/stat.h>

namespace korvex {

// A folder files are written into, opened once and then reached by its
// descriptor: every name below is looked up, created, linked and renamed
// relative to it (fstatat, openat, linkat, renameat), so a folder that is
// moved or swapped for a link while files are written cannot send them
// elsewhere.
class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Opens the folder at path ("" is the current folder). A link to a
    // folder is followed: it is the folder the user named. Anything else is
    // refused with a description of what stands there ("it is a link to
    // nothing", "it is an ordinary file, not a folder").
    bool Open(const std::string& path, FileError& error);
    void Close();

    bool IsOpen() const { return descriptor_ >= 0; }
    int Descriptor() const { return descriptor_; }
    // The path as given to Open.
    const std::string& Path() const { return path_; }
    // The path of a name in the folder, for messages and for callers that
    // need a path.
    std::string PathOf(const std::string& name) const;

    // What stands at name, a link itself rather than what it points at.
    // False when nothing does (or the test failed), with errno's value in
    // error.
    bool Lookup(const std::string& name, struct stat& status, int& error) const;
    // True when anything at all stands at name, a link to nothing included.
    bool Exists(const std::string& name) const;

    // The description of what stands at path when it cannot be opened as a
    // folder: "it is a link to nothing", "it is a FIFO, not a folder", ...;
    // the system's text for the error otherwise.
    static std::string NotAFolder(const std::string& path, int error);

private:
    int descriptor_ = -1;
    std::string path_;
};

} // namespace korvex
