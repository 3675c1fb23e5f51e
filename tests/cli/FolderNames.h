#pragma once

#include <set>
#include <string>

namespace korvex::test {

// The names of the entries of a folder, not of its subfolders' entries;
// throws when the folder cannot be read.
std::set<std::string> FolderNames(const std::string& folder);

} // namespace korvex::test
