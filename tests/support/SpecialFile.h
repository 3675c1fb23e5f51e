#pragma once

#include <string>
#include <vector>

namespace korvex::test {

// Things that are not ordinary files, made at a path in a test's folder.
class SpecialFile {
public:
    enum class Kind { Fifo, Socket, Device, DanglingLink, LinkToDevice };

    // Makes one; false when the system refuses. Device is a character device
    // node like /dev/null (mknod), or, where nodes may not be made, a link to
    // /dev/null.
    static bool Make(Kind kind, const std::string& path);
    static const char* Name(Kind kind);
    static std::vector<Kind> All();
};

} // namespace korvex::test
