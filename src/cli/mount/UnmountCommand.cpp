/*
 * Unmounts a folder by running fusermount3 and turning its outcome into messages and an exit code.
 * Run resolves the path, looks it up in the mount table, then hands the resolved path to
 * RunFusermount, which returns the program's exit status or -1 with errno set. Only root without a
 * fusermount3 to run falls back to umount2.
 */
#include "cli/mount/UnmountCommand.h"

#include "cli/ExitCode.h"
#include "cli/mount/MountPoint.h"
#include "cli/output/Diagnostics.h"

#include "io/PosixFile.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <sstream>

extern char** environ;

namespace korvex::cli {

namespace {

// fusermount3's exit status, or -1 with errno when it could not be started;
// what it wrote to standard error goes to said.
int RunFusermount(const std::string& folder, std::string& said) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    const char* arguments[] = {"fusermount3", "-u", "--", folder.c_str(), nullptr};
    pid_t child = -1;
    const int started = ::posix_spawnp(&child, "fusermount3", &actions, nullptr,
                                       const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // posix_spawnp returns its error instead of setting errno. It is stored after the close, so
    // that close cannot overwrite what the caller reads.
    if (started != 0) {
        ::close(ends[0]);
        errno = started;
        return -1;
    }
    char buffer[4096];
    // Reads to the end before waiting: a child blocked on a full pipe would never exit. The end is
    // only seen because this process has closed its own copy of the write end.
    for (;;) {
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got > 0) {
            said.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal has no exit status and counts as a plain failure, 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

Subcommand UnmountCommand::Add(CLI::App& app) {
    // Shared with the returned callback: the parser fills the string after Add has returned, and
    // Run reads it later still.
    auto folder = std::make_shared<std::string>();
    CLI::App* unmount =
        app.add_subcommand("unmount", "Unmount a folder mounted by korvex-cli mount");
    unmount->add_option("DIR", *folder, "The mounted folder")->required();
    return {unmount, nullptr, [folder] { return Run(*folder); }};
}

int UnmountCommand::Run(const std::string& folder) {
    // As mount resolved it, so that a link names the folder mounted on.
    const std::string resolved = MountPoint::Resolve(folder);
    if (!MountPoint::IsMounted(resolved)) {
        Diagnostics::Error("Cannot unmount \"" + folder + "\": it is not mounted.");
        return ExitFailed;
    }
    std::string said;
    const int status = RunFusermount(resolved, said);
    if (status == 0) {
        return ExitOk;
    }
    // errno is still RunFusermount's here; a call put in between could change it and pick the
    // wrong branch.
    if (status < 0 && errno == ENOENT && ::geteuid() == 0) {
        if (::umount2(resolved.c_str(), UMOUNT_NOFOLLOW) == 0) {
            return ExitOk;
        }
        Diagnostics::Error("Cannot unmount \"" + folder + "\": " + PosixFile::SystemText(errno) +
                           ".");
        return ExitFailed;
    }
    if (status < 0) {
        Diagnostics::Error("Cannot run fusermount3: " + PosixFile::SystemText(errno) + ".");
        return ExitFailed;
    }
    // fusermount3's own lines, each as a message of this program.
    std::istringstream lines(said);
    std::string line;
    bool any = false;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            Diagnostics::Error(line);
            any = true;
        }
    }
    // A failure without a word from fusermount3 still gets one message.
    if (!any) {
        Diagnostics::Error("Cannot unmount \"" + folder + "\": fusermount3 failed.");
    }
    return ExitFailed;
}

} // namespace korvex::cli
