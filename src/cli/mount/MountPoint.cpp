#include "cli/mount/MountPoint.h"

#include "io/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korvex::cli {

namespace {

namespace fs = std::filesystem;

// A mount point as /proc/self/mountinfo spells it: space, tab, line feed
// and backslash as three octal digits after a backslash.
std::string Unescaped(const std::string& field) {
    std::string plain;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                plain.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        plain.push_back(field[i]);
    }
    return plain;
}

// path absolute and without "." and ".." parts or a separator at the end.
fs::path Plain(const std::string& path) {
    std::error_code ec;
    fs::path plain = fs::absolute(path, ec).lexically_normal();
    if (ec) {
        plain = fs::path(path).lexically_normal();
    }
    std::string text = plain.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string MountPoint::Resolve(const std::string& path) {
    std::error_code ec;
    const fs::path whole = fs::canonical(path, ec);
    if (!ec) {
        return whole.string();
    }
    // Something in the way cannot be looked into (a mount whose program has
    // ended) or is missing: resolve the folder it is in, and the last part
    // while it is a link.
    fs::path current = Plain(path);
    for (int links = 0; links < 40; ++links) {
        if (current == current.root_path()) {
            return current.string();
        }
        const fs::path parent = fs::canonical(current.parent_path(), ec);
        if (ec) {
            return current.string();
        }
        const fs::path here = parent / current.filename();
        struct stat status {};
        if (::lstat(here.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return here.string();
        }
        const fs::path target = fs::read_symlink(here, ec);
        if (ec) {
            return here.string();
        }
        current = Plain((target.is_absolute() ? target : parent / target).string());
    }
    return current.string();
}

bool MountPoint::IsMounted(const std::string& resolved) {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (fields >> id >> parent >> device >> root >> point && Unescaped(point) == resolved) {
            return true;
        }
    }
    return false;
}

std::string MountPoint::Refusal(const std::string& given, const std::string& resolved) {
    const std::string quoted = "\"" + given + "\"";
    const std::string dead =
        quoted + " is a mount whose program has ended: unmount it first with korvex-cli unmount.";
    struct stat status {};
    if (::stat(resolved.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            // The kernel may answer stat from what it keeps of a mount whose
            // program has ended; opening the folder asks the program.
            if (IsMounted(resolved)) {
                const int folder = ::open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (folder < 0 && errno == ENOTCONN) {
                    return dead;
                }
                if (folder >= 0) {
                    ::close(folder);
                }
            }
            return {};
        }
        if (S_ISREG(status.st_mode)) {
            return quoted + " is an ordinary file, not a folder.";
        }
        return quoted + " is " + PosixFile::KindOf(status.st_mode) + ", not a folder.";
    }
    const int error = errno;
    if (error == ENOTCONN) {
        return dead;
    }
    if (error == ENOENT || error == ENOTDIR) {
        return "The folder " + quoted + " does not exist.";
    }
    return "Cannot mount on " + quoted + ": " + PosixFile::SystemText(error) + ".";
}

} // namespace korvex::cli
