/*
 * Wraps a C stream for writing text and reading it whole. errno is cleared before the calls whose
 * failure is reported, so the text cannot come from an earlier error, and a failure that leaves it
 * at 0 is reported as EIO.
 */
#include "StdioFile.h"

#include <cerrno>
#include <system_error>

namespace korvex {

StdioFile::~StdioFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

std::string StdioFile::SystemText(int error) {
    return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
}

bool StdioFile::Open(const std::string& path, const char* mode, bool unbuffered,
                     std::string& error) {
    errno = 0;
    file_ = std::fopen(path.c_str(), mode);
    if (file_ == nullptr) {
        error = SystemText(errno);
        return false;
    }
    // setvbuf is allowed only before the first read or write on the stream.
    if (unbuffered) {
        std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    return true;
}

bool StdioFile::Write(std::string_view bytes, std::string& error) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        error = SystemText(errno);
        return false;
    }
    return true;
}

bool StdioFile::ReadAll(std::string& content, std::string& error) {
    char chunk[64 * 1024];
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file_);
        content.append(chunk, got);
        // A short count means the end or an error, and ferror tells which; a file of exactly 64
        // KiB takes a second round that gets 0 bytes.
        if (got < sizeof chunk) {
            if (std::ferror(file_) != 0) {
                error = SystemText(errno);
                return false;
            }
            return true;
        }
    }
}

bool StdioFile::Close(std::string& error) {
    std::FILE* file = file_;
    // Cleared first because fclose gives up the stream even when it fails, and the destructor must
    // not close it again.
    file_ = nullptr;
    errno = 0;
    if (file != nullptr && std::fclose(file) != 0) {
        error = SystemText(errno);
        return false;
    }
    return true;
}

} // namespace korvex
