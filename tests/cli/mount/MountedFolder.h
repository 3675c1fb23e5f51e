#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace korvex::test {

// A folder that korvex-cli mount serves, unmounted (and its server gone)
// when the object goes away, so a test that fails leaves no mount behind.
class MountedFolder {
public:
    // Does not mount; Mount() does.
    explicit MountedFolder(std::string folder) : folder_(std::move(folder)) {}
    ~MountedFolder();
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

    // korvex-cli mount ARCHIVE FOLDER [extra...] in the background; the exit
    // status, with its standard error in err.
    int Mount(const std::string& archive, const std::vector<std::string>& extra, std::string& err);

    const std::string& Path() const { return folder_; }
    std::string File(const std::string& name) const { return folder_ + "/" + name; }

    // The line of /proc/self/mountinfo for the folder, empty when it is not
    // a mount point.
    std::string MountInfo() const;
    bool IsMounted() const { return !MountInfo().empty(); }

    // The live processes (not zombies) of korvex-cli with folder among their
    // arguments: the mount's server.
    std::vector<pid_t> Servers() const;

    // Waits up to timeoutMs for a condition.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

    // Unmounts through the system's tool, as a last resort lazily.
    void ForceUnmount() const;

    // Whether this machine lets the tests mount: an empty text, or why not.
    static std::string WhyNotMountable();

private:
    std::string folder_;
    bool mounted_ = false;
};

} // namespace korvex::test
