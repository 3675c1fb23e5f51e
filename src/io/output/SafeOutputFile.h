#pragma once

#include "io/FileError.h"
#include "io/PosixFile.h"
#include "io/output/OutputFolder.h"

#include <string>

namespace korvex {

// Writes a file that appears under its name in a folder only once it is
// complete, so until then an existing file stays as it was and a fresh one
// does not exist. Every step is taken relative to the folder's descriptor.
//
// The bytes go to an unnamed file in the folder where the file system offers
// one (O_TMPFILE); nothing of it is left behind by a process that dies, even
// by SIGKILL. Elsewhere they go to a temporary file created exclusively, never
// through a link, under a name that cannot be taken for the target
// (".<name>.korvex-<random>.part"), removed on every failure path, a thrown
// one included. Commit() then gives the file its name:
//  - NewOnly: linked in (linkat, or renameat2 with RENAME_NOREPLACE), which
//    fails with EEXIST when anything appeared at the name meanwhile; the
//    written file is kept, so CommitAs() can try another name.
//  - Replace: renamed over the name (renameat) after fsync when a file
//    stands there, so its old content survives a power loss. A link at the
//    name is replaced, never written through.
//
// Writing the target in place is an option the caller turns on
// (AllowInPlace), off by default: then only where the folder refuses new
// files for lack of permission (EACCES, EPERM), in Replace mode, and the
// target is an ordinary file with one link reached without a link
// (O_NOFOLLOW), the target itself is emptied and written in place. Every
// other failure to make the temporary file (no free inode, no room, a name
// too long, a read-only file system), and that one without the option, is a
// failure, the old file untouched.
//
// A replaced file's permission bits go to the new one, and its owner and
// group where the system allows it; a fresh one gets 0666 less the umask.
class SafeOutputFile {
public:
    enum class Mode {
        Replace, // an existing file is replaced
        NewOnly, // the name must not exist: EEXIST when it does
    };

    SafeOutputFile() = default;
    ~SafeOutputFile();
    SafeOutputFile(const SafeOutputFile&) = delete;
    SafeOutputFile& operator=(const SafeOutputFile&) = delete;

    // Before Open: lets Open write an existing target in place where its
    // folder takes no new file for lack of permission (see above). A failure
    // or a cancel then leaves the target partly written.
    void AllowInPlace(bool allow) { inPlaceAllowed_ = allow; }
    // Before Open: the caller found nothing at the name a moment ago (a
    // listing of the folder), so NewOnly mode skips its look-up; something
    // that appears there meanwhile is found when the file is named (EEXIST).
    // A look-up for each of many new files contends with their links for the
    // folder's lock.
    void AssumeAbsent(bool absent) { assumeAbsent_ = absent; }

    // Prepares the file name in folder, which must stay open until Commit or
    // Abandon. name is one name, no slash. In NewOnly mode anything at name
    // is refused with EEXIST; in Replace mode, without opening it, something
    // that is not an ordinary file or a link (a folder, a FIFO, a device, a
    // socket), or a link to one.
    bool Open(const OutputFolder& folder, const std::string& name, Mode mode, FileError& error);
    // The same for a path: its folder is opened here and kept by this object.
    bool Open(const std::string& target, Mode mode, FileError& error);

    PosixFile& File() { return file_; }
    bool InPlace() const { return inPlace_; }
    // True while the bytes go to an unnamed file (O_TMPFILE).
    bool Unnamed() const { return unnamed_; }
    // The named temporary file's name in the folder; empty when unnamed or
    // writing in place.
    const std::string& TemporaryName() const { return temporary_; }
    // The name given to Open, or to the last CommitAs.
    const std::string& Name() const { return name_; }

    // Gives the file its name. On failure the temporary file is removed,
    // except in NewOnly mode with EEXIST, where it waits for CommitAs or
    // Abandon.
    bool Commit(FileError& error);
    // Commit under another name in the same folder (NewOnly mode).
    bool CommitAs(const std::string& name, FileError& error);
    // Closes the file and removes the temporary file. Writing in place, the
    // target keeps what was written so far.
    void Abandon();

    // Turns the unnamed files off for the whole process, so the named
    // temporary file is used as on a file system without them: for tests,
    // fuzzing and measurements of that path.
    static void AllowUnnamed(bool allow);

private:
    bool MakeUnnamed(mode_t mode, int& error);
    bool MakeNamed(mode_t mode, int& error);
    bool OpenInPlace(const struct stat& existing, int& error);
    bool LinkUnnamed(const std::string& name, int& error);
    bool NameNewOnly(FileError& error);
    bool NameReplacing(FileError& error);
    bool SyncIfReplacing(FileError& error);

    OutputFolder own_;
    const OutputFolder* folder_ = nullptr;
    PosixFile file_;
    std::string name_;
    std::string temporary_;
    Mode mode_ = Mode::Replace;
    bool unnamed_ = false;
    bool inPlaceAllowed_ = false;
    bool assumeAbsent_ = false;
    bool inPlace_ = false;
    bool replacing_ = false; // a file stood at the name when it was opened
};

} // namespace korvex
