#pragma once

#include "PosixFile.h"

#include <string>

namespace korvex {

// Writes a file that takes the place of the file at a path only once it is
// complete. The bytes go to a new temporary file in the target's folder,
// created exclusively under a name that cannot be taken for the target
// (".<name>.korvex-<random>.part"); Commit() closes it and renames it over
// the target, so until then an existing target stays as it was and a fresh
// one does not exist. A temporary file that was not committed is removed
// when the object goes away, on every failure path, a thrown one included.
//
// Where no temporary file can be made in that folder (a folder the user may
// not write to that holds a target the user may) the target itself is opened
// and emptied instead, and the writes go to it in place.
//
// A replaced target keeps its permission bits, and its owner and group where
// the system allows it; a fresh one gets the usual 0666 less the umask.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Refuses a target that exists and is not an ordinary file (a folder, a
    // FIFO, a device, a socket) without opening it. False with reason.
    bool Open(const std::string& target, std::string& reason);

    PosixFile& File() { return file_; }
    bool InPlace() const { return inPlace_; }
    // The temporary file's path; empty when writing in place.
    const std::string& TemporaryPath() const { return temporary_; }

    // Closes the file and, unless writing in place, renames it over the
    // target. On failure the temporary file is removed.
    bool Commit(std::string& reason);
    // Closes the file and removes the temporary file. Writing in place, the
    // target keeps what was written so far.
    void Abandon();

private:
    bool CreateTemporary(const std::string& target, mode_t mode, std::string& reason);

    PosixFile file_;
    std::string target_;
    std::string temporary_;
    bool inPlace_ = false;
};

} // namespace korvex
