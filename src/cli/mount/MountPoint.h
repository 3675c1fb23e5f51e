#pragma once

#include <string>

namespace korvex::cli {

// The folder a mount goes on, resolved alike by mount and unmount, and what
// stands there when it cannot be mounted on.
class MountPoint {
public:
    // The absolute path with every link resolved, the last part's too, so
    // that a link given to mount and to unmount names the same mount. A
    // mount whose program has ended cannot be looked into; it stays as the
    // path leads to it.
    static std::string Resolve(const std::string& path);

    // Whether something is mounted at resolved (from /proc/self/mountinfo).
    static bool IsMounted(const std::string& resolved);

    // Why mount refuses given (resolved as Resolve gives it), a sentence; empty
    // for a folder that can be mounted on.
    static std::string Refusal(const std::string& given, const std::string& resolved);
};

} // namespace korvex::cli
