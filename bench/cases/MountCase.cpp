// The mount case: korvex-cli mount against the command line's own ways to
// the same bytes. A 512 MiB block read through the mount (cat of the file)
// beside korvex-cli cat of it; ls -l of a mounted archive of 100,000 blocks
// beside ls -l of the same files extracted; cp -r of the mount beside
// korvex-cli extract --all. Every side writes to /dev/null or into an empty
// folder on the same file system, in alternating rounds.

#include "BenchRegistry.h"
#include "ChildRun.h"

#include "ArchiveBuilder.h"
#include "Recipes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#ifdef KORVEX_CLI_PATH

namespace korvex::bench {

namespace {

namespace fs = std::filesystem;

const std::string Cli = KORVEX_CLI_PATH;

bool IsMounted(const std::string& folder) {
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.find(" " + folder + " ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The archive mounted on folder for as long as the object lives.
class Mounted {
public:
    Mounted(const std::string& archive, std::string folder) : folder_(std::move(folder)) {
        fs::create_directories(folder_);
        ok_ = ChildRun::Command({Cli, "mount", archive, folder_}, true).has_value() &&
              IsMounted(folder_);
    }
    ~Mounted() {
        ChildRun::Command({Cli, "unmount", folder_}, true);
        for (int i = 0; i < 500 && IsMounted(folder_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    bool Ok() const { return ok_; }

private:
    std::string folder_;
    bool ok_ = false;
};

// Rounds of two commands in turn, each side first every other round; the
// prepare functions run before each side, untimed.
bool Alternate(const BenchOptions& options, ReportRow& row,
               const std::function<std::vector<std::string>(int)>& korvex,
               const std::function<std::vector<std::string>(int)>& baseline,
               const std::function<void(int)>& cleanup = {}) {
    for (int run = 0; run < options.runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const bool mount = (run + side) % 2 == 0;
            const auto took = ChildRun::Command(mount ? korvex(run) : baseline(run), true);
            if (cleanup) {
                cleanup(run);
            }
            if (!took) {
                return false;
            }
            (mount ? row.korvex : row.baseline).Add(*took);
        }
    }
    return true;
}

void DriveMount(const BenchOptions& options, Report& report) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        std::fprintf(stderr, "mount: skipped, there is no /dev/fuse to use here\n");
        return;
    }
    const std::string folder = options.folder + "/mount";
    fs::create_directories(folder);

    // One large block through the mount, beside korvex-cli cat of it.
    {
        const int64_t size = options.quick ? (64LL << 20) : (512LL << 20);
        const std::string archive = folder + "/large.cfs";
        ArchiveBuilder builder;
        ArchiveBuilder::Block large;
        large.name = "large.smk";
        large.generatedSize = size;
        builder.Add("readme.txt", "first").Add(large);
        if (!builder.WriteTo(archive)) {
            report.Failed("writing the mount archive");
            return;
        }
        Mounted mounted(archive, folder + "/large");
        if (!mounted.Ok()) {
            report.Failed("mounting the archive");
            return;
        }
        ReportRow row;
        row.kase = "mount_read";
        row.size = size;
        row.baselineName = "korvex-cli cat";
        const bool done = Alternate(
            options, row,
            [&](int) {
                return std::vector<std::string>{"cat", folder + "/large/large.smk"};
            },
            [&](int) {
                return std::vector<std::string>{Cli, "cat", archive, "large.smk"};
            });
        if (!done) {
            report.Failed("reading the large block");
            return;
        }
        row.target = "ratio <= 1.3";
        row.met = *row.Ratio() <= 1.3;
        report.Add(row);
        fs::remove(archive);
    }

    // Many small blocks: ls -l and cp -r of the mount.
    const int blocks = options.quick ? 20000 : 100000;
    const std::string archive = folder + "/many.cfs";
    if (!test::Recipes::ManyBlocks(blocks).WriteTo(archive)) {
        report.Failed("writing the mount archive");
        return;
    }
    const std::string extracted = folder + "/extracted";
    fs::create_directories(extracted);
    if (!ChildRun::Command({Cli, "extract", archive, "--all", "-o", extracted}, true)) {
        report.Failed("extracting the archive for ls -l");
        return;
    }
    Mounted mounted(archive, folder + "/many");
    if (!mounted.Ok()) {
        report.Failed("mounting the archive");
        return;
    }
    // The first listing of the mount asks the server for every name; the
    // rounds then compare a listing the kernel partly keeps with one of
    // files the kernel keeps entirely.
    const auto first = ChildRun::Command({"ls", "-l", folder + "/many"}, true);
    ChildRun::Command({"ls", "-l", extracted}, true);
    ReportRow ls;
    ls.kase = "mount_ls";
    ls.size = blocks;
    ls.baselineName = "ls -l of the files";
    if (!Alternate(
            options, ls,
            [&](int) {
                return std::vector<std::string>{"ls", "-l", folder + "/many"};
            },
            [&](int) {
                return std::vector<std::string>{"ls", "-l", extracted};
            })) {
        report.Failed("ls -l");
        return;
    }
    if (first) {
        ls.extra["first_listing_s"] = *first;
    }
    ls.target = "ratio <= 2";
    ls.met = *ls.Ratio() <= 2.0;
    report.Add(ls);
    fs::remove_all(extracted);

    ReportRow cp;
    cp.kase = "mount_cp";
    cp.size = blocks;
    cp.baselineName = "korvex-cli extract --all";
    const std::string copies = folder + "/copies";
    auto target = [&](int run) { return copies + std::to_string(run); };
    if (!Alternate(
            options, cp,
            [&](int run) {
                fs::remove_all(target(run));
                return std::vector<std::string>{"cp", "-r", folder + "/many", target(run)};
            },
            [&](int run) {
                fs::remove_all(target(run));
                fs::create_directories(target(run));
                return std::vector<std::string>{Cli,     "extract", archive,
                                                "--all", "-o",      target(run)};
            },
            [&](int run) { fs::remove_all(target(run)); })) {
        report.Failed("cp -r of the mount");
        return;
    }
    cp.target = "ratio <= 1.5";
    cp.met = *cp.Ratio() <= 1.5;
    report.Add(cp);
    fs::remove(archive);
}

const CaseRegistration mountCase("mount", 60, DriveMount);

} // namespace

} // namespace korvex::bench

#endif
