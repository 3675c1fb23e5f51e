#pragma once

#include "io/FileError.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace korvex {

// A file opened through stdio, closed on every path out of its owner. Each
// operation returns false on failure, with the system's description of it in
// error.
class StdioFile {
public:
    StdioFile() = default;
    ~StdioFile();
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    // mode as for std::fopen; unbuffered hands every read and write straight
    // to the system, for callers that size their own pieces.
    bool Open(const std::string& path, const char* mode, bool unbuffered, FileError& error);
    bool IsOpen() const { return file_ != nullptr; }

    bool Write(std::string_view bytes, FileError& error);
    // Appends everything from the current position to the end.
    bool ReadAll(std::string& content, FileError& error);
    // Reads up to count bytes at the current position; fewer only at the end
    // of the file.
    bool Read(unsigned char* destination, std::size_t count, std::size_t& got, FileError& error);
    bool Seek(int64_t offset, FileError& error);
    // The file's length, measured by seeking to its end.
    bool Length(int64_t& length, FileError& error);
    // Closes the file and reports a failure to finish writing it.
    bool Close(FileError& error);
    // Closes the file when it is open, ignoring any failure.
    void Discard();

    std::FILE* Handle() const { return file_; }

    // The system's description of an errno value (0 counts as an I/O error).
    static std::string SystemText(int error);

private:
    std::FILE* file_ = nullptr;
};

} // namespace korvex
