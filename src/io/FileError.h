#pragma once

#include <string>

namespace korvex {

// A failed file operation: the errno value it failed with (0 when the
// failure is not a system error, such as a refused kind of file) and the
// short description callers wrap in their own sentence ("No such file or
// directory", "it is a FIFO, not an ordinary file"). Callers decide by the
// code, never by the text.
struct FileError {
    int Code = 0;
    std::string Text;

    // Sets the code and the system's description of it.
    void Set(int code);
    void Set(int code, std::string text);
};

} // namespace korvex
