/*
 * Follows the descriptor links of a running process to find how much it has written to a file
 * under a folder.
 */
#include "OpenOutput.h"

#include <filesystem>
#include <sys/stat.h>

namespace korvex::test {

std::uintmax_t WrittenInFolder(pid_t pid, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The links show resolved paths, so the folder is resolved too. The slash keeps "out2" from
    // matching "out".
    const std::string prefix = fs::weakly_canonical(folder, ec).string() + "/";
    std::uintmax_t largest = 0;
    const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : fs::directory_iterator(descriptors, ec)) {
        std::error_code linkError;
        const std::string target = fs::read_symlink(entry.path(), linkError).string();
        if (linkError || target.rfind(prefix, 0) != 0) {
            continue;
        }
        struct stat status {};
        // stat through the descriptor's entry reaches the open file even when it has no name.
        if (::stat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            largest = std::max(largest, static_cast<std::uintmax_t>(status.st_size));
        }
    }
    return largest;
}

} // namespace korvex::test
