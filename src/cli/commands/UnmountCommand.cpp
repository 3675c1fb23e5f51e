/*
 * Unmounts a folder by running fusermount3 as a child process and waiting for it. Run goes by the
 * result of RunFusermount: zero is success, a positive status is a failure, and -1 leaves the
 * reason in errno, which must be read before another call changes it.
 */
#include "cli/commands/UnmountCommand.h"

#include "cli/ExitCode.h"
#include "cli/output/Diagnostics.h"

#include "io/PosixFile.h"

#include <CLI/CLI.hpp>

#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

extern char** environ;

namespace korvex::cli {

namespace {

// fusermount3's exit status, or -1 with errno when it could not be started.
int RunFusermount(const std::string& folder) {
    // The -- lets a folder whose name begins with a dash pass as a folder.
    const char* arguments[] = {"fusermount3", "-u", "--", folder.c_str(), nullptr};
    pid_t child = -1;
    const int started = ::posix_spawnp(&child, "fusermount3", nullptr, nullptr,
                                       const_cast<char* const*>(arguments), environ);
    if (started != 0) {
        // posix_spawnp returns its error instead of setting errno.
        errno = started;
        return -1;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal counts as 1, a plain failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

Subcommand UnmountCommand::Add(CLI::App& app) {
    auto folder = std::make_shared<std::string>();
    CLI::App* unmount =
        app.add_subcommand("unmount", "Unmount a folder mounted by korvex-cli mount");
    unmount->add_option("DIR", *folder, "The mounted folder")->required();
    return {unmount, nullptr, [folder] { return Run(*folder); }};
}

int UnmountCommand::Run(const std::string& folder) {
    const int status = RunFusermount(folder);
    if (status == 0) {
        return ExitOk;
    }
    // Where fusermount3 is not found, root can unmount directly. UMOUNT_NOFOLLOW keeps the call
    // from following a symbolic link.
    if (status < 0 && errno == ENOENT && ::geteuid() == 0) {
        if (::umount2(folder.c_str(), UMOUNT_NOFOLLOW) == 0) {
            return ExitOk;
        }
        Diagnostics::Error("Cannot unmount \"" + folder + "\": " + PosixFile::SystemText(errno) +
                           ".");
        return ExitFailed;
    }
    if (status < 0) {
        Diagnostics::Error("Cannot run fusermount3: " + PosixFile::SystemText(errno) + ".");
    }
    // fusermount3 has said why.
    return ExitFailed;
}

} // namespace korvex::cli
