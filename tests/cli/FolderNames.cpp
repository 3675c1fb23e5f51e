/*
 * Collects the bare entry names of one folder into a set, so a test can compare its whole contents
 * at once.
 */
#include "FolderNames.h"

#include <filesystem>

namespace korvex::test {

std::set<std::string> FolderNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

} // namespace korvex::test
