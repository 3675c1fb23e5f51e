/*
 * Fills in an error from a code, with the system's text or the caller's.
 */
#include "io/FileError.h"

#include "io/PosixFile.h"

#include <utility>

namespace korvex {

void FileError::Set(int code) {
    Code = code;
    Text = PosixFile::SystemText(code);
}

void FileError::Set(int code, std::string text) {
    Code = code;
    Text = std::move(text);
}

} // namespace korvex
