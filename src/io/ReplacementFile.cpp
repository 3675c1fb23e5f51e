#include "ReplacementFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex {

namespace {

// The folder part of a path as written, with its last slash: "" for a bare
// name, which lies in the current folder.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six characters that differ from call to call and from process to process.
std::string RandomTail() {
    static uint64_t counter = 0;
    uint64_t state =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ULL);
    state ^= state >> 31;
    state *= 0xBF58476D1CE4E5B9ULL;
    state ^= state >> 29;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tail;
    for (int i = 0; i < 6; ++i) {
        tail.push_back(digits[state % 36]);
        state /= 36;
    }
    return tail;
}

} // namespace

ReplacementFile::~ReplacementFile() {
    Abandon();
}

bool ReplacementFile::Open(const std::string& target, std::string& reason) {
    Abandon();
    target_ = target;
    inPlace_ = false;

    struct stat existing {};
    bool exists = false;
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            reason = PosixFile::SystemText(EISDIR);
            return false;
        }
        if (!S_ISREG(existing.st_mode)) {
            reason = PosixFile::NotOrdinary(PosixFile::KindOf(existing.st_mode));
            return false;
        }
        exists = true;
    }

    std::string ignored;
    // Private while it is written when it replaces a file: it gets that
    // file's bits below.
    if (CreateTemporary(target, exists ? 0600 : 0666, ignored)) {
        if (exists) {
            // Best effort: a user who may not give the file away keeps it.
            if (::fchown(file_.Descriptor(), existing.st_uid, existing.st_gid) != 0) {
                // the new file stays the user's own
            }
            ::fchmod(file_.Descriptor(), existing.st_mode & 0777);
        }
        return true;
    }

    // No temporary file in that folder: write the target in place.
    if (!file_.OpenForWriting(target, reason) || !file_.Truncate(reason)) {
        file_.Discard();
        return false;
    }
    inPlace_ = true;
    return true;
}

bool ReplacementFile::CreateTemporary(const std::string& target, mode_t mode, std::string& reason) {
    // The name stays well within the 255 bytes a name may have.
    const std::string name = NameOf(target).substr(0, 100);
    const std::string stem = FolderOf(target) + "." + name + ".korvex-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = stem + RandomTail() + ".part";
        if (file_.CreateNew(candidate, mode, reason)) {
            temporary_ = candidate;
            return true;
        }
        if (reason != PosixFile::SystemText(EEXIST)) {
            return false;
        }
    }
    return false;
}

bool ReplacementFile::Commit(std::string& reason) {
    if (!file_.Close(reason)) {
        Abandon();
        return false;
    }
    if (inPlace_) {
        return true;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        reason = PosixFile::SystemText(errno);
        Abandon();
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacementFile::Abandon() {
    file_.Discard();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

} // namespace korvex
