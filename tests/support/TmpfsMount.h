#pragma once

#include "TempDir.h"

#include <string>

namespace korvex::test {

// A small tmpfs mounted on a fresh folder for the life of the object, for
// tests of a full disk or of no free inode. Mounting needs privileges; where
// the system refuses, Mounted() is false and Why() says what to skip with.
class TmpfsMount {
public:
    // options as for mount -o: "size=4m,nr_inodes=8".
    explicit TmpfsMount(const std::string& options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::string& Path() const { return path_; }

    // Creates empty files in folder until the file system has no inode
    // left; how many it made.
    static int UseUpInodes(const std::string& folder);

private:
    TempDir base_;
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace korvex::test
