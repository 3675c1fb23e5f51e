#include "io/output/SafeOutputFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex {

namespace {

// Files are written by several threads at once (a batch's writers): what
// this file keeps for the whole process is atomic.
std::atomic<bool> unnamedAllowed{true};

// Six characters that differ from call to call and from process to process.
std::string RandomTail() {
    static std::atomic<uint64_t> counter{0};
    uint64_t state = 0;
    if (::getrandom(&state, sizeof state, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof state)) {
        state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<uint64_t>(::getpid()) << 32);
    }
    state ^= ++counter * 0x9E3779B97F4A7C15ULL;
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

// An unnamed file can only be given a name through /proc/self/fd (or by a
// process allowed AT_EMPTY_PATH); without /proc it is not used at all.
bool ProcessDescriptorsVisible() {
    static const bool visible = ::access("/proc/self/fd", X_OK) == 0;
    return visible;
}

// Errors of open(O_TMPFILE) that mean the file system or the kernel does
// not offer unnamed files, so the named temporary file is tried instead.
bool UnnamedNotOffered(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

bool Refused(int error) {
    return error == EACCES || error == EPERM;
}

} // namespace

void SafeOutputFile::AllowUnnamed(bool allow) {
    unnamedAllowed = allow;
}

SafeOutputFile::~SafeOutputFile() {
    Abandon();
}

bool SafeOutputFile::Open(const std::string& target, Mode mode, FileError& error) {
    Abandon();
    const std::size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        error.Set(name.empty() && target.empty() ? ENOENT : EISDIR);
        return false;
    }
    if (!own_.Open(folder, error)) {
        return false;
    }
    return Open(own_, name, mode, error);
}

bool SafeOutputFile::Open(const OutputFolder& folder, const std::string& name, Mode mode,
                          FileError& error) {
    Abandon();
    folder_ = &folder;
    name_ = name;
    mode_ = mode;
    inPlace_ = false;
    replacing_ = false;
    if (name.empty()) {
        error.Set(ENOENT);
        return false;
    }
    if (name.find('/') != std::string::npos) {
        error.Set(EINVAL);
        return false;
    }

    struct stat existing {};
    int code = ENOENT;
    const bool exists =
        !(assumeAbsent_ && mode == Mode::NewOnly) && folder.Lookup(name, existing, code);
    if (!exists && code != ENOENT) {
        error.Set(code);
        return false;
    }
    bool ordinary = false;
    if (exists && mode == Mode::NewOnly) {
        // Whatever stands there, a folder or a link to nothing included.
        error.Set(EEXIST);
        return false;
    }
    if (exists) {
        struct stat shown = existing;
        if (S_ISLNK(existing.st_mode)) {
            // A link is replaced, never written through; but a link to a
            // folder or a device is refused as what it points at would be.
            struct stat pointed {};
            if (::fstatat(folder.Descriptor(), name.c_str(), &pointed, 0) == 0) {
                shown = pointed;
            }
        }
        if (S_ISDIR(shown.st_mode)) {
            error.Set(EISDIR);
            return false;
        }
        if (!S_ISREG(shown.st_mode) && !S_ISLNK(shown.st_mode)) {
            error.Set(0, PosixFile::NotOrdinary(PosixFile::KindOf(shown.st_mode)));
            return false;
        }
        ordinary = S_ISREG(existing.st_mode);
        replacing_ = true;
    }

    // Private while it is written when it replaces a file: it gets that
    // file's bits below.
    const mode_t permissions = ordinary ? 0600 : 0666;
    int made = 0;
    bool created = MakeUnnamed(permissions, made);
    if (!created && made == 0) {
        created = MakeNamed(permissions, made);
    }
    if (!created) {
        if (inPlaceAllowed_ && Refused(made) && mode == Mode::Replace && ordinary &&
            OpenInPlace(existing, code)) {
            inPlace_ = true;
            return true;
        }
        error.Set(made);
        return false;
    }
    if (ordinary) {
        // Best effort: a user who may not give the file away keeps it.
        if (::fchown(file_.Descriptor(), existing.st_uid, existing.st_gid) != 0) {
            // the new file stays the user's own
        }
        ::fchmod(file_.Descriptor(), existing.st_mode & 0777);
    }
    return true;
}

bool SafeOutputFile::MakeUnnamed(mode_t mode, int& error) {
    error = 0;
    if (!unnamedAllowed || !ProcessDescriptorsVisible()) {
        return false;
    }
    int descriptor = -1;
    do {
        descriptor = ::openat(folder_->Descriptor(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        error = UnnamedNotOffered(errno) ? 0 : errno;
        return false;
    }
    file_.AdoptCreated(descriptor, mode);
    unnamed_ = true;
    return true;
}

bool SafeOutputFile::MakeNamed(mode_t mode, int& error) {
    // The name stays well within the 255 bytes a name may have.
    const std::string stem = "." + name_.substr(0, 100) + ".korvex-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = stem + RandomTail() + ".part";
        const int descriptor = ::openat(
            folder_->Descriptor(), candidate.c_str(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
        if (descriptor < 0) {
            if (errno == EEXIST || errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        temporary_ = candidate;
        FileError reason;
        if (!file_.Adopt(descriptor, reason)) {
            error = reason.Code != 0 ? reason.Code : EIO;
            Abandon();
            return false;
        }
        return true;
    }
    error = EEXIST;
    return false;
}

bool SafeOutputFile::OpenInPlace(const struct stat& existing, int& error) {
    int descriptor = -1;
    do {
        descriptor = ::openat(folder_->Descriptor(), name_.c_str(),
                              O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    // The file opened must be the ordinary file looked at, with no other
    // name that would see the writes from outside the folder.
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_dev != existing.st_dev || opened.st_ino != existing.st_ino ||
        opened.st_nlink != 1) {
        error = EPERM;
        ::close(descriptor);
        return false;
    }
    FileError reason;
    if (!file_.Adopt(descriptor, reason) || !file_.Truncate(reason)) {
        error = reason.Code != 0 ? reason.Code : EIO;
        file_.Discard();
        return false;
    }
    return true;
}

bool SafeOutputFile::LinkUnnamed(const std::string& name, int& error) {
    // Linking the descriptor itself (AT_EMPTY_PATH) skips the walk through
    // /proc, a fifth of a small file's time on a tmpfs; the kernel allows it
    // to some processes only (CAP_DAC_READ_SEARCH, or on newer kernels the
    // file's opener), and says ENOENT otherwise. The first refusal turns it
    // off for the rest of the process.
    static std::atomic<bool> emptyPathRefused{false};
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(file_.Descriptor(), "", folder_->Descriptor(), name.c_str(), AT_EMPTY_PATH) ==
            0) {
            return true;
        }
        error = errno;
        if (error != ENOENT) {
            return false;
        }
        emptyPathRefused.store(true, std::memory_order_relaxed);
    }
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", file_.Descriptor());
    if (::linkat(AT_FDCWD, path, folder_->Descriptor(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    error = errno;
    return false;
}

bool SafeOutputFile::SyncIfReplacing(FileError& error) {
    struct stat existing {};
    int code = 0;
    if (!replacing_ && !(folder_->Lookup(name_, existing, code) && S_ISREG(existing.st_mode))) {
        return true; // a new file is not synced
    }
    FileError reason;
    if (!file_.Sync(reason)) {
        error = reason;
        return false;
    }
    return true;
}

bool SafeOutputFile::Commit(FileError& error) {
    if (folder_ == nullptr || (!file_.IsOpen() && temporary_.empty())) {
        error.Set(EBADF);
        return false;
    }
    FileError reason;
    if (inPlace_) {
        if (!file_.Close(reason)) {
            error = reason;
            return false;
        }
        inPlace_ = false;
        return true;
    }
    return mode_ == Mode::NewOnly ? NameNewOnly(error) : NameReplacing(error);
}

bool SafeOutputFile::CommitAs(const std::string& name, FileError& error) {
    if (name.empty() || name.find('/') != std::string::npos) {
        error.Set(EINVAL);
        return false;
    }
    name_ = name;
    return Commit(error);
}

bool SafeOutputFile::NameNewOnly(FileError& error) {
    const int folder = folder_->Descriptor();
    FileError reason;
    int code = 0;
    if (unnamed_) {
        if (!LinkUnnamed(name_, code)) {
            error.Set(code);
            if (code != EEXIST) {
                Abandon();
            }
            return false;
        }
        unnamed_ = false;
        if (!file_.Close(reason)) {
            error = reason;
            ::unlinkat(folder, name_.c_str(), 0);
            return false;
        }
        return true;
    }

    if (file_.IsOpen() && !file_.Close(reason)) {
        error = reason;
        Abandon();
        return false;
    }
    if (::renameat2(folder, temporary_.c_str(), folder, name_.c_str(), RENAME_NOREPLACE) == 0) {
        temporary_.clear();
        return true;
    }
    code = errno;
    if (code == EINVAL || code == ENOSYS || code == EOPNOTSUPP) {
        // No RENAME_NOREPLACE here: a hard link is just as exclusive.
        if (::linkat(folder, temporary_.c_str(), folder, name_.c_str(), 0) == 0) {
            ::unlinkat(folder, temporary_.c_str(), 0);
            temporary_.clear();
            return true;
        }
        code = errno;
        if (code == EPERM || code == EOPNOTSUPP || code == EMLINK) {
            // Neither (a file system without hard links): the test and the
            // rename are two steps here, the best this file system allows.
            if (folder_->Exists(name_)) {
                code = EEXIST;
            } else if (::renameat(folder, temporary_.c_str(), folder, name_.c_str()) == 0) {
                temporary_.clear();
                return true;
            } else {
                code = errno;
            }
        }
    }
    error.Set(code);
    if (code != EEXIST) {
        Abandon();
    }
    return false;
}

bool SafeOutputFile::NameReplacing(FileError& error) {
    const int folder = folder_->Descriptor();
    if (!SyncIfReplacing(error)) {
        Abandon();
        return false;
    }
    if (unnamed_) {
        // rename() needs a name to move: the complete file gets a temporary
        // one for the moment between the two calls.
        int code = EEXIST;
        const std::string stem = "." + name_.substr(0, 100) + ".korvex-";
        for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
            const std::string candidate = stem + RandomTail() + ".part";
            if (LinkUnnamed(candidate, code)) {
                temporary_ = candidate;
                code = 0;
            }
        }
        if (code != 0) {
            error.Set(code);
            Abandon();
            return false;
        }
        unnamed_ = false;
    }
    FileError reason;
    if (!file_.Close(reason)) {
        error = reason;
        Abandon();
        return false;
    }
    if (::renameat(folder, temporary_.c_str(), folder, name_.c_str()) != 0) {
        error.Set(errno);
        Abandon();
        return false;
    }
    temporary_.clear();
    return true;
}

void SafeOutputFile::Abandon() {
    file_.Discard();
    if (!temporary_.empty() && folder_ != nullptr) {
        ::unlinkat(folder_->Descriptor(), temporary_.c_str(), 0);
    }
    temporary_.clear();
    unnamed_ = false;
    inPlace_ = false;
}

} // namespace korvex
