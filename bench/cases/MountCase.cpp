// The mount case: korvex-cli mount beside squashfuse serving a squashfs image
// (made by mksquashfs with its defaults, as a user would) of exactly the
// files extract --all writes, and beside those files on disk:
//   mount_ready   mounting 1,000,000 blocks until a file can be looked at,
//                 and the serving process's peak resident size a block after
//                 ls -lR of the whole folder;
//   mount_ls_r    ls -lR of the mounted folder beside ls -lR of the files
//                 (squashfuse takes tens of times as long as the files: a
//                 single listing of it would take minutes, so it is left out);
//   mount_find    find | wc -l of the mount beside the same of squashfuse;
//   mount_files   reading every file (find | xargs cat) of 100,000 small
//                 blocks and of 200 blocks of 2 to 8 MiB through a fresh
//                 mount, beside squashfuse;
//   mount_dd      dd bs=1M of a 512 MiB block beside squashfuse, each
//                 through a fresh mount;
// and the command line's own ways to the same bytes: cat of the large block
// through the mount beside korvex-cli cat (mount_read), ls -l of 100,000
// mounted blocks beside the files (mount_ls), cp -r of the mount beside
// korvex-cli extract --all (mount_cp). Every side writes to /dev/null or into
// an empty folder on the same file system, in alternating rounds, warm.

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
#include <optional>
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

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::optional<double> Shell(const std::string& command) {
    return ChildRun::Command({"sh", "-c", command}, true);
}

void Unmount(const std::string& folder) {
    ChildRun::Command({"fusermount3", "-u", folder}, true);
    for (int i = 0; i < 500 && IsMounted(folder); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The command that mounts on folder: korvex-cli mount or squashfuse.
std::string MountCommand(const std::string& image, const std::string& folder, bool korvex) {
    return korvex ? Quoted(Cli) + " mount " + Quoted(image) + " " + Quoted(folder)
                  : "squashfuse " + Quoted(image) + " " + Quoted(folder);
}

// An archive or image mounted on folder for as long as the object lives.
class Mounted {
public:
    Mounted(const std::string& image, std::string folder, bool korvex)
        : folder_(std::move(folder)) {
        fs::create_directories(folder_);
        ok_ = Shell(MountCommand(image, folder_, korvex)).has_value() && IsMounted(folder_);
    }
    ~Mounted() { Unmount(folder_); }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    bool Ok() const { return ok_; }

private:
    std::string folder_;
    bool ok_ = false;
};

// The peak resident size of the process serving folder (its command line
// names the folder), from /proc; 0 when there is none.
double ServerPeak(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream commandLine(entry.path() / "cmdline");
        std::string all((std::istreambuf_iterator<char>(commandLine)),
                        std::istreambuf_iterator<char>());
        if (all.find(std::string(1, '\0') + folder + std::string(1, '\0')) == std::string::npos ||
            all.find("korvex-cli") == std::string::npos) {
            continue;
        }
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0) {
                return std::atof(line.c_str() + 6) * 1024.0;
            }
        }
    }
    return 0.0;
}

// Rounds of two commands in turn, each side first every other round; the
// cleanup runs after each side, untimed.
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

std::vector<std::string> InShell(const std::string& command) {
    return {"sh", "-c", command};
}

// The archive's blocks as files on disk (extract --all) and as a squashfs
// image of those files.
bool Prepare(const ArchiveBuilder& builder, const std::string& archive, const std::string& files,
             const std::string& image, Report& report) {
    if (!builder.WriteTo(archive)) {
        report.Failed("writing the mount archive");
        return false;
    }
    fs::remove_all(files);
    fs::create_directories(files);
    if (!ChildRun::Command({Cli, "extract", archive, "--all", "-o", files}, true)) {
        report.Failed("extracting the mount archive");
        return false;
    }
    fs::remove(image);
    if (!ChildRun::Command({"mksquashfs", files, image, "-noappend", "-quiet", "-no-progress"},
                           true)) {
        report.Failed("making the squashfs image (mksquashfs, from squashfs-tools)");
        return false;
    }
    return true;
}

// Many blocks: mounting until a file is visible, the server's memory, ls -lR
// and find.
void ManyBlocks(const BenchOptions& options, Report& report, const std::string& folder) {
    const int blocks = options.quick ? 100000 : 1000000;
    const std::string archive = folder + "/million.cfs";
    const std::string files = folder + "/million-files";
    const std::string image = folder + "/million.sqfs";
    if (!Prepare(test::Recipes::ManyBlocks(blocks), archive, files, image, report)) {
        return;
    }
    const std::string ours = folder + "/million-korvex";
    const std::string theirs = folder + "/million-squashfuse";
    fs::create_directories(ours);
    fs::create_directories(theirs);

    ReportRow ready;
    ready.kase = "mount_ready";
    ready.size = blocks;
    ready.baselineName = "squashfuse";
    for (int run = 0; run < options.runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const bool korvex = (run + side) % 2 == 0;
            const std::string& at = korvex ? ours : theirs;
            const auto took = Shell(MountCommand(korvex ? archive : image, at, korvex) +
                                    " && stat " + Quoted(at + "/block0.txt") + " >/dev/null");
            Unmount(at);
            if (!took) {
                report.Failed("mounting the archive until a file is visible");
                return;
            }
            (korvex ? ready.korvex : ready.baseline).Add(*took);
        }
    }

    Mounted korvex(archive, ours, true);
    Mounted squashfuse(image, theirs, false);
    if (!korvex.Ok() || !squashfuse.Ok()) {
        report.Failed("mounting the archive and the image");
        return;
    }
    const auto listing = [](const std::string& at) {
        return InShell("ls -lR " + Quoted(at) + " >/dev/null");
    };
    // The first listings ask the servers for every name; the rounds then
    // list what the kernel keeps.
    const auto first = ChildRun::Command(listing(ours), true);
    ChildRun::Command(listing(files), true);
    ready.peakRssBytes = ServerPeak(ours);
    ready.bytesPerBlock = *ready.peakRssBytes / blocks;
    ready.target = "median <= 0.3 s, <= 100 B a block after ls -lR";
    ready.met = ready.korvex.Median() <= 0.3 && *ready.bytesPerBlock <= 100.0;
    report.Add(ready);

    ReportRow ls;
    ls.kase = "mount_ls_r";
    ls.size = blocks;
    ls.baselineName = "ls -lR of the files";
    if (!Alternate(
            options, ls, [&](int) { return listing(ours); }, [&](int) { return listing(files); })) {
        report.Failed("ls -lR");
        return;
    }
    if (first) {
        ls.extra["first_listing_s"] = *first;
    }
    ls.target = "ratio <= 1.2";
    ls.met = *ls.Ratio() <= 1.2;
    report.Add(ls);

    ReportRow find;
    find.kase = "mount_find";
    find.size = blocks;
    find.baselineName = "squashfuse";
    const auto counting = [](const std::string& at) {
        return InShell("find " + Quoted(at) + " | wc -l >/dev/null");
    };
    if (!Alternate(
            options, find, [&](int) { return counting(ours); },
            [&](int) { return counting(theirs); })) {
        report.Failed("find");
        return;
    }
    find.target = "ratio <= 1.0";
    find.met = *find.Ratio() <= 1.0;
    report.Add(find);
    fs::remove(archive);
    fs::remove(image);
    fs::remove_all(files);
}

// Every file of an archive read through the mount, beside squashfuse.
void EveryFile(const BenchOptions& options, Report& report, const std::string& folder,
               const std::string& label, const ArchiveBuilder& builder, int blocks, double most) {
    const std::string archive = folder + "/" + label + ".cfs";
    const std::string files = folder + "/" + label + "-files";
    const std::string image = folder + "/" + label + ".sqfs";
    if (!Prepare(builder, archive, files, image, report)) {
        return;
    }
    // Every round through fresh mounts: each file is looked up, opened and
    // read by the server once, from the archive or image in the page cache,
    // as a first read of the files would be.
    const auto reading = [&](const std::string& at) {
        return InShell("find " + Quoted(at) + " -type f -print0 | xargs -0 cat >/dev/null");
    };
    ReportRow row;
    row.kase = "mount_files_" + label;
    row.size = blocks;
    row.baselineName = "squashfuse";
    for (int run = 0; run < options.runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const bool ours = (run + side) % 2 == 0;
            const std::string at = folder + "/" + label + (ours ? "-korvex" : "-squashfuse");
            std::optional<double> took;
            {
                Mounted fresh(ours ? archive : image, at, ours);
                if (fresh.Ok()) {
                    took = ChildRun::Command(reading(at), true);
                }
            }
            if (!took) {
                report.Failed("reading every file of the mount");
                return;
            }
            (ours ? row.korvex : row.baseline).Add(*took);
        }
    }
    char target[64];
    std::snprintf(target, sizeof target, "ratio <= %.1f", most);
    row.target = target;
    row.met = *row.Ratio() <= most;
    report.Add(row);
    fs::remove(archive);
    fs::remove(image);
    fs::remove_all(files);
}

ArchiveBuilder LargeBlocks(int blocks) {
    ArchiveBuilder builder;
    for (int i = 0; i < blocks; ++i) {
        ArchiveBuilder::Block block;
        block.name = "movie" + std::to_string(i) + ".smk";
        // 2 to 8 MiB, spread evenly.
        block.generatedSize = (2LL << 20) + (6LL << 20) * ((i * 37) % blocks) / blocks;
        builder.Add(std::move(block));
    }
    return builder;
}

// One large block: dd through the mount beside squashfuse, and cat of it
// beside korvex-cli cat.
void LargeBlock(const BenchOptions& options, Report& report, const std::string& folder) {
    const int64_t size = options.quick ? (64LL << 20) : (512LL << 20);
    const std::string archive = folder + "/large.cfs";
    const std::string files = folder + "/large-files";
    const std::string image = folder + "/large.sqfs";
    ArchiveBuilder builder;
    ArchiveBuilder::Block large;
    large.name = "large.smk";
    large.generatedSize = size;
    builder.Add("readme.txt", "first").Add(large);
    if (!Prepare(builder, archive, files, image, report)) {
        return;
    }
    const std::string ours = folder + "/large-korvex";
    const std::string theirs = folder + "/large-squashfuse";
    Mounted korvex(archive, ours, true);
    Mounted squashfuse(image, theirs, false);
    if (!korvex.Ok() || !squashfuse.Ok()) {
        report.Failed("mounting the archive and the image");
        return;
    }
    // dd through a fresh mount each round, so that the bytes come from the
    // server (the archive or image in the page cache) rather than from the
    // pages the kernel kept of the mounted file, whose speed depends only on
    // where in memory they happened to land.
    ReportRow dd;
    dd.kase = "mount_dd";
    dd.size = size;
    dd.baselineName = "squashfuse";
    for (int run = 0; run < options.runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const bool ours = (run + side) % 2 == 0;
            const std::string at = folder + (ours ? "/dd-korvex" : "/dd-squashfuse");
            std::optional<double> took;
            {
                Mounted fresh(ours ? archive : image, at, ours);
                if (fresh.Ok()) {
                    took = ChildRun::Command(
                        {"dd", "if=" + at + "/large.smk", "of=/dev/null", "bs=1M", "status=none"},
                        true);
                }
            }
            if (!took) {
                report.Failed("dd of the large block");
                return;
            }
            (ours ? dd.korvex : dd.baseline).Add(*took);
        }
    }
    dd.target = "ratio <= 1.0";
    dd.met = *dd.Ratio() <= 1.0;
    report.Add(dd);

    ReportRow row;
    row.kase = "mount_read";
    row.size = size;
    row.baselineName = "korvex-cli cat";
    if (!Alternate(
            options, row,
            [&](int) {
                return std::vector<std::string>{"cat", ours + "/large.smk"};
            },
            [&](int) {
                return std::vector<std::string>{Cli, "cat", archive, "large.smk"};
            })) {
        report.Failed("reading the large block");
        return;
    }
    row.target = "ratio <= 1.3";
    row.met = *row.Ratio() <= 1.3;
    report.Add(row);
    fs::remove(archive);
    fs::remove(image);
    fs::remove_all(files);
}

// Many small blocks: ls -l and cp -r of the mount.
void SmallBlocks(const BenchOptions& options, Report& report, const std::string& folder) {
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
    const std::string many = folder + "/many";
    Mounted mounted(archive, many, true);
    if (!mounted.Ok()) {
        report.Failed("mounting the archive");
        return;
    }
    // The first listing of the mount asks the server for every name; the
    // rounds then compare listings the kernel keeps.
    const auto first = ChildRun::Command({"ls", "-l", many}, true);
    ChildRun::Command({"ls", "-l", extracted}, true);
    ReportRow ls;
    ls.kase = "mount_ls";
    ls.size = blocks;
    ls.baselineName = "ls -l of the files";
    if (!Alternate(
            options, ls,
            [&](int) {
                return std::vector<std::string>{"ls", "-l", many};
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
                return std::vector<std::string>{"cp", "-r", many, target(run)};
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

void DriveMount(const BenchOptions& options, Report& report) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        std::fprintf(stderr, "mount: skipped, there is no /dev/fuse to use here\n");
        return;
    }
    if (!ChildRun::Command({"sh", "-c", "command -v squashfuse && command -v mksquashfs"}, true)) {
        std::fprintf(stderr, "mount: squashfuse or mksquashfs is missing (scripts/bench.sh "
                             "installs them)\n");
        return;
    }
    const std::string folder = options.folder + "/mount";
    fs::create_directories(folder);
    LargeBlock(options, report, folder);
    ManyBlocks(options, report, folder);
    EveryFile(options, report, folder, "small",
              test::Recipes::ManyBlocks(options.quick ? 20000 : 100000),
              options.quick ? 20000 : 100000, 0.5);
    const int large = options.quick ? 40 : 200;
    EveryFile(options, report, folder, "large", LargeBlocks(large), large, 1.0);
    SmallBlocks(options, report, folder);
}

const CaseRegistration mountCase("mount", 60, DriveMount);

} // namespace

} // namespace korvex::bench

#endif
