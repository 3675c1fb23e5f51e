/*
 * Keeps one stdio stream and turns the outcome of each call on it into a bool and an errno value
 * in error. Open drops a stream still held before it opens the next, and ReadAll is built on Read.
 * Reading, writing and seeking need a successful Open first, since they pass the stream on without
 * a null check.
 */
#include "io/output/StdioFile.h"

#include <cerrno>
#include <system_error>

namespace korvex {

StdioFile::~StdioFile() {
    Discard();
}

std::string StdioFile::SystemText(int error) {
    return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
}

bool StdioFile::Open(const std::string& path, const char* mode, bool unbuffered, FileError& error) {
    Discard();
    errno = 0;
    file_ = std::fopen(path.c_str(), mode);
    if (file_ == nullptr) {
        error.Set(errno);
        return false;
    }
    // setvbuf has to come before any other operation on the stream.
    if (unbuffered) {
        std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    return true;
}

bool StdioFile::Write(std::string_view bytes, FileError& error) {
    // Clearing errno first keeps the code of some earlier call from being reported when fwrite
    // fails without setting one.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        error.Set(errno);
        return false;
    }
    return true;
}

bool StdioFile::ReadAll(std::string& content, FileError& error) {
    unsigned char chunk[64 * 1024];
    for (;;) {
        std::size_t got = 0;
        if (!Read(chunk, sizeof chunk, got, error)) {
            return false;
        }
        content.append(reinterpret_cast<const char*>(chunk), got);
        // A short piece marks the end. A file of exactly 65536 bytes fills the first piece, so a
        // second pass gets 0 bytes and ends the loop.
        if (got < sizeof chunk) {
            return true;
        }
    }
}

bool StdioFile::Read(unsigned char* destination, std::size_t count, std::size_t& got,
                     FileError& error) {
    got = 0;
    while (got < count) {
        errno = 0;
        const std::size_t read = std::fread(destination + got, 1, count - got, file_);
        got += read;
        if (read == 0) {
            // The error flag and errno are taken before clearerr wipes the flags. Clearing the
            // end-of-file flag as well lets a later Read try the file again.
            const bool failed = std::ferror(file_) != 0;
            const int code = errno;
            std::clearerr(file_);
            if (failed) {
                error.Set(code);
                return false;
            }
            break; // the end of the file
        }
    }
    return true;
}

bool StdioFile::Seek(int64_t offset, FileError& error) {
    errno = 0;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        error.Set(errno);
        return false;
    }
    return true;
}

// Leaves the position at the end of the file, so a caller that goes on to read must Seek first.
bool StdioFile::Length(int64_t& length, FileError& error) {
    errno = 0;
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        error.Set(errno);
        return false;
    }
    const long end = std::ftell(file_);
    if (end < 0) {
        error.Set(errno);
        return false;
    }
    length = end;
    return true;
}

bool StdioFile::Close(FileError& error) {
    std::FILE* file = file_;
    // fclose ends the stream even when it fails, so the pointer is dropped beforehand and the
    // destructor cannot close it twice.
    file_ = nullptr;
    errno = 0;
    if (file != nullptr && std::fclose(file) != 0) {
        error.Set(errno);
        return false;
    }
    return true;
}

void StdioFile::Discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

} // namespace korvex
