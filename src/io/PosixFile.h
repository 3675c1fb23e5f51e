#pragma once

#include "io/FileError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace korvex {

// One file descriptor, closed on every path out of its owner. Opening never
// waits on a FIFO or a device: the path is opened non-blocking and its type
// is checked with fstat, and anything but an ordinary file is refused before
// a byte is read or written; the descriptor then goes back to blocking mode
// for the reads and writes. Each operation returns false on failure with the
// errno value (0 for a refused kind of file) and a short description in
// reason ("No such file or directory", "it is a FIFO, not an ordinary
// file"), which callers wrap in their own sentence.
class PosixFile {
public:
    PosixFile() = default;
    ~PosixFile();
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    // Opens an existing ordinary file for reading only.
    bool OpenForReading(const std::string& path, FileError& reason);
    // Opens an ordinary file for writing, creating it when it does not exist;
    // its content is kept (see Truncate).
    bool OpenForWriting(const std::string& path, FileError& reason);
    // Creates a file that did not exist before, never through a link
    // (O_CREAT | O_EXCL | O_NOFOLLOW). mode is given to open(), so the umask
    // applies. Fails with EEXIST's text when anything stands at path.
    bool CreateNew(const std::string& path, mode_t mode, FileError& reason);
    // Takes over a descriptor opened elsewhere (openat, O_TMPFILE): refuses
    // and closes it unless it is an ordinary file, and puts it back into
    // blocking mode. openFlags: the flags it was opened with, when the caller
    // knows them (saves asking the kernel); -1 when not.
    bool Adopt(int descriptor, FileError& reason, int openFlags = -1);
    // Takes over a descriptor of a file this process has just created, in
    // blocking mode (openat with O_TMPFILE or O_CREAT | O_EXCL, without
    // O_NONBLOCK): it is an ordinary, empty file, so it is kept without a
    // look. Mode() then gives S_IFREG with the bits asked for, before the
    // umask.
    void AdoptCreated(int descriptor, mode_t mode);

    bool IsOpen() const { return descriptor_ >= 0; }
    int Descriptor() const { return descriptor_; }
    // The file's length and mode as fstat gave them when it was opened.
    int64_t Size() const { return size_; }
    mode_t Mode() const { return mode_; }

    // Reads up to count bytes at offset, fewer only at the end of the file.
    bool ReadAt(int64_t offset, unsigned char* destination, std::size_t count, std::size_t& got,
                FileError& reason);
    // Appends everything from offset 0 to the end of the file.
    bool ReadAll(std::string& content, FileError& reason);
    // Writes all count bytes at the current position.
    bool Write(const void* bytes, std::size_t count, FileError& reason);
    // Copies up to count bytes of source from sourceOffset to the current
    // position inside the kernel (copy_file_range). copied tells how far it
    // got, also on failure. unsupported is set when the file systems cannot
    // copy between these two files, so the caller reads and writes instead.
    // Fewer than count bytes with true: source ended.
    bool CopyFrom(const PosixFile& source, int64_t sourceOffset, std::size_t count,
                  std::size_t& copied, bool& unsupported, FileError& reason);
    // Whether copying from source at sourceOffset to this file at
    // destinationOffset is worth doing in the kernel. When both offsets lie
    // at the same place within a page the kernel moves whole pages (or shares
    // the blocks, where the file system can); otherwise it copies every page
    // in two parts, which measured slower than reading and writing through a
    // buffer. A network file system copies on the server, which pays
    // whatever the offsets.
    static bool KernelCopyPays(const PosixFile& source, int64_t sourceOffset,
                               int64_t destinationOffset);
    // The same with the answer for the source's file system known already
    // (see CopiesOnServer): no system call.
    static bool KernelCopyPays(bool copiesOnServer, int64_t sourceOffset,
                               int64_t destinationOffset);
    // Whether the file lies on a network file system, which copies on the
    // server (NFS, SMB, CIFS, Ceph); one fstatfs().
    static bool CopiesOnServer(const PosixFile& file);

    // Turns the kernel copy off for the whole process, so CopyFrom reports
    // it unsupported as a file system without it would: for tests and
    // measurements of the read-and-write path.
    static void AllowKernelCopy(bool allow);

    // Cuts the file to length 0.
    bool Truncate(FileError& reason);
    // Writes the file's data and length to the storage device (fsync).
    bool Sync(FileError& reason);
    // Closes the file and reports a failure to finish writing it.
    bool Close(FileError& reason);
    // Closes the file when it is open, ignoring any failure.
    void Discard();

    // What stands at path when it is not an ordinary file: "a FIFO", "a
    // folder", ...; empty for an ordinary file, for nothing, and for a test
    // that failed. Follows links.
    static std::string SpecialKind(const std::string& path);
    // The description of a refused kind: "it is a FIFO, not an ordinary file".
    static std::string NotOrdinary(const std::string& kind);
    // The name of a file type from st_mode, as SpecialKind gives it.
    static std::string KindOf(mode_t mode);
    // The system's description of an errno value (0 counts as an I/O error).
    static std::string SystemText(int error);

private:
    bool OpenChecked(const std::string& path, int flags, mode_t mode, bool checkFirst,
                     FileError& reason);
    bool Fail(int code, FileError& reason);

    int descriptor_ = -1;
    int64_t size_ = 0;
    mode_t mode_ = 0;
};

} // namespace korvex
