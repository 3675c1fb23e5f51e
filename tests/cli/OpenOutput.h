#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace korvex::test {

// The bytes in the largest file that process pid holds open in folder, as
// its descriptors in /proc show them: a named file there or an unnamed one
// (O_TMPFILE, shown as "folder/#inode (deleted)"). 0 when there is none.
std::uintmax_t WrittenInFolder(pid_t pid, const std::string& folder);

} // namespace korvex::test
