/*
 * Mounts an archive by running the command-line program, then judges the result from what the
 * kernel reports in /proc instead of keeping a handle on the server. MountInfo() finds the mount
 * and Servers() finds the processes behind it. The destructor uses both: it unmounts first, then
 * waits for the servers to go. WhyNotMountable() puts the same class through a trial mount.
 */
#include "MountedFolder.h"

#include "CliProcess.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvex::test {

namespace {

// The kernel lists mount points with symbolic links resolved, so the folder must be resolved too
// before comparing. If that fails, the path is used as given.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

// A mount point in mountinfo escapes space, tab, newline and backslash as
// octal.
std::string Unescape(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash: "\040" has i = 0 and size 4, so 3 < 4 holds
        // and octal 040 becomes 32, a space.
        if (field[i] == '\\' && i + 3 < field.size()) {
            text.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

} // namespace

MountedFolder::~MountedFolder() {
    // IsMounted() also catches a mount left behind by a run that returned a failing status.
    if (mounted_ || IsMounted()) {
        ForceUnmount();
    }
    WaitFor([this] { return Servers().empty(); }, 5000);
}

int MountedFolder::Mount(const std::string& archive, const std::vector<std::string>& extra,
                         std::string& err) {
    std::vector<std::string> arguments = {"mount", archive, folder_};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const CliProcess::Result run = CliProcess::Run(arguments);
    err = run.err;
    mounted_ = run.status == 0;
    return run.status;
}

std::string MountedFolder::MountInfo() const {
    const std::string wanted = Canonical(folder_);
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        if (Unescape(point) == wanted) {
            return line;
        }
    }
    return {};
}

std::vector<pid_t> MountedFolder::Servers() const {
    std::vector<pid_t> servers;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return servers;
    }
    const std::string program = std::filesystem::path(CliProcess::Program()).filename();
    while (const dirent* entry = ::readdir(proc)) {
        // Names that are not numbers, such as "self", give 0 and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) {
            continue;
        }
        const std::string base = std::string("/proc/") + entry->d_name;
        // A process may end during the scan; its command line then reads as empty and it is passed
        // over.
        const std::string command = ReadFile(base + "/cmdline").value_or("");
        std::vector<std::string> words;
        std::stringstream split(command);
        // The kernel ends each argument with a NUL, so arguments containing spaces stay whole.
        for (std::string word; std::getline(split, word, '\0');) {
            words.push_back(word);
        }
        if (words.empty() || std::filesystem::path(words[0]).filename() != program) {
            continue;
        }
        bool names = false;
        for (const std::string& word : words) {
            // This is an exact comparison, which works because Mount() passes folder_ on
            // unchanged.
            names = names || word == folder_;
        }
        // The state follows the name in brackets: "123 (korvex-cli) S ...".
        const std::string stat = ReadFile(base + "/stat").value_or("");
        // The name may itself contain ")", so the last one is sought; the state is two characters
        // after it. An unreadable stat counts as 'X', gone.
        const std::size_t close = stat.rfind(')');
        const char state =
            close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 'X';
        if (names && state != 'Z' && state != 'X') {
            servers.push_back(pid);
        }
    }
    ::closedir(proc);
    return servers;
}

bool MountedFolder::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void MountedFolder::ForceUnmount() const {
    const std::string quoted = "'" + folder_ + "'";
    // A plain unmount fails while the folder is in use; -z detaches it at once and cleans up
    // later.
    if (std::system(("fusermount3 -u " + quoted + " 2>/dev/null").c_str()) != 0) {
        [[maybe_unused]] const int lazy =
            std::system(("fusermount3 -uz " + quoted + " 2>/dev/null").c_str());
    }
}

std::string MountedFolder::WhyNotMountable() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return "there is no /dev/fuse to use here";
    }
    // The trial mount runs once per process and its answer is kept, while /dev/fuse is checked on
    // each call.
    static const std::string why = [] {
        TempDir dir;
        if (!ArchiveBuilder().Add("probe.txt", "probe").WriteTo(dir.File("probe.cfs"))) {
            return std::string("cannot write a probe archive");
        }
        ::mkdir(dir.File("m").c_str(), 0755);
        // Declared after dir, so destroyed before it: the unmount comes before the temporary
        // directory's own cleanup.
        MountedFolder probe(dir.File("m"));
        std::string err;
        if (probe.Mount(dir.File("probe.cfs"), {}, err) != 0) {
            return "this machine does not let the tests mount: " + err;
        }
        return std::string();
    }();
    return why;
}

} // namespace korvex::test
