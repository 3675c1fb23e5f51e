#include "FileIdentity.h"

#include <filesystem>
#include <system_error>

namespace korvex {

bool IsSameFile(const std::string& first, const std::string& second) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(first, second, ec);
    return !ec && same;
}

} // namespace korvex
