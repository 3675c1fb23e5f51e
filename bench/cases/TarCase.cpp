// korvex-cli extract --all beside GNU tar -xf of a tar holding exactly the
// same files, into a fresh folder on the same file system: 100,000 files of
// 1 to 8 KiB, and 200 of 2 to 8 MiB; on the benchmark's folder (ext4 here)
// and, where a tmpfs can be mounted (as root), on a tmpfs. The tar is made
// by GNU tar from a folder the batch extracted and that was checked against
// the archive's blocks.

#include "BenchRegistry.h"
#include "ChildRun.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

#ifdef KORVEX_CLI_PATH

namespace korvex::bench {

namespace {

namespace fs = std::filesystem;

// The bounds are block sizes in bytes, both inclusive. The count is for a full run; a quick run
// takes a fifth, so 100,000 becomes 20,000.
struct FileSet {
    const char* name; // "small", "large"
    int files;
    int64_t smallest;
    int64_t largest;
};

// The name goes into the row's baseline label, so results from different file systems can be told
// apart. A failed statfs gives "?" and does not stop the case.
std::string FileSystemOf(const std::string& path) {
    struct statfs system {};
    if (::statfs(path.c_str(), &system) != 0) {
        return "?";
    }
    // The cast keeps the comparison unsigned: 0x9123683E does not fit a signed 32-bit field and
    // would otherwise compare as a negative number where f_type is that narrow.
    switch (static_cast<uint32_t>(system.f_type)) {
    case 0xEF53U:
        return "ext4";
    case 0x01021994U:
        return "tmpfs";
    case 0x58465342U:
        return "xfs";
    case 0x9123683EU:
        return "btrfs";
    default:
        return "other";
    }
}

// Counts direct entries only, without descending. A folder that cannot be opened gives -1, which
// no expected file count equals, so callers need no separate error check.
std::ptrdiff_t Count(const std::string& folder) {
    std::error_code failure;
    fs::directory_iterator entries(folder, failure);
    return failure ? -1 : std::distance(entries, fs::directory_iterator());
}

// Every block's file holds exactly the block's bytes.
bool Matches(const std::string& folder, const std::string& archive,
             const ArchiveBuilder::Layout& layout, const std::vector<std::string>& names) {
    const std::string bytes = ReadFile(archive).value_or("");
    // names[i] must belong to the i-th block added to the builder, because the layout is looked up
    // by the same index. A file that cannot be read compares unequal and fails the match too.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto start = static_cast<std::size_t>(layout.dataStarts[i]);
        const auto end = static_cast<std::size_t>(layout.dataEnds[i]);
        if (ReadFile(folder + "/" + names[i]) != bytes.substr(start, end - start)) {
            std::fprintf(stderr, "%s/%s does not hold the block's bytes\n", folder.c_str(),
                         names[i].c_str());
            return false;
        }
    }
    return true;
}

// Removes a run's folder and lets the file system write back what the run
// left, so the next run does not pay for it.
void Clear(const std::string& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ::sync();
}

void MeasureSet(const BenchOptions& options, Report& report, const FileSet& set,
                const std::vector<std::string>& places) {
    const int files = options.quick ? set.files / 5 : set.files;
    ArchiveBuilder builder;
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i) {
        ArchiveBuilder::Block block;
        char name[32];
        std::snprintf(name, sizeof name, "%s%06d.dat", set.name, i);
        block.name = name;
        names.push_back(name);
        block.generatedSize = set.smallest + (static_cast<int64_t>(i) * 2654435761LL) %
                                                 (set.largest - set.smallest + 1);
        builder.Add(std::move(block));
    }
    const std::string archive = options.folder + "/tar-" + set.name + ".cfs";
    const std::string tar = options.folder + "/tar-" + set.name + ".tar";
    const std::string reference = options.folder + "/tar-" + set.name + "-reference";
    ArchiveBuilder::Layout layout;
    const std::string cli = KORVEX_CLI_PATH;
    const auto fail = [&](const std::string& what) {
        report.Failed(what);
        fs::remove(archive);
        fs::remove(tar);
        fs::remove_all(reference);
    };
    if (!builder.WriteTo(archive, &layout)) {
        return fail("writing the archive of " + std::string(set.name) + " files");
    }
    if (!ChildRun::Command({cli, "extract", archive, "--all", "-o", reference}, true) ||
        Count(reference) != files || !Matches(reference, archive, layout, names) ||
        !ChildRun::Command({"tar", "-cf", tar, "-C", reference, "."}, true)) {
        return fail("making the tar of the " + std::string(set.name) + " files");
    }
    Clear(reference);

    for (const std::string& place : places) {
        ReportRow row;
        row.kase = "batch_vs_tar";
        row.size = files;
        row.baselineName =
            "GNU tar -xf, " + std::string(set.name) + " files, " + FileSystemOf(place);
        bool failed = false;
        for (int run = 0; run < options.runs && !failed; ++run) {
            for (int side = 0; side < 2 && !failed; ++side) {
                const bool korvex = (run + side) % 2 == 0;
                const std::string output = place + "/run";
                fs::create_directory(output);
                const auto took =
                    korvex
                        ? ChildRun::Command({cli, "extract", archive, "--all", "-o", output}, true)
                        : ChildRun::Command({"tar", "-xf", tar, "-C", output}, true);
                failed = !took || Count(output) != files;
                Clear(output);
                if (!failed) {
                    (korvex ? row.korvex : row.baseline).Add(*took);
                }
            }
        }
        if (failed) {
            report.Failed("batch against tar, " + row.baselineName);
            continue;
        }
        // Several writers against tar's one: many small files at most 0.6
        // of tar's time, large ones at most half.
        const double target = set.largest <= 64 * 1024 ? 0.6 : 0.5;
        row.target = target < 0.55 ? "ratio <= 0.5" : "ratio <= 0.6";
        row.met = *row.Ratio() <= target;
        report.Add(row);
    }
    fs::remove(archive);
    fs::remove(tar);
}

void DriveTar(const BenchOptions& options, Report& report) {
    std::vector<std::string> places = {options.folder};
    const std::string memory = options.folder + "/tmpfs";
    fs::create_directory(memory);
    const bool mounted =
        ::mount("korvex-bench", memory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=3g") == 0;
    if (mounted) {
        places.push_back(memory);
    } else {
        std::fprintf(stderr, "batch_vs_tar: no tmpfs could be mounted (not root?); ext4 only\n");
    }
    // Each run's output is cleared before the next, so the tmpfs holds one set at a time: at most
    // 200 x 8 MiB = 1600 MiB of file data, below its 3 GiB limit.
    MeasureSet(options, report, {"small", 100000, 1024, 8192}, places);
    MeasureSet(options, report, {"large", 200, 2LL << 20, 8LL << 20}, places);
    if (mounted) {
        ::umount(memory.c_str());
    }
    // Comes after the unmount, since a folder that is still a mount point cannot be removed.
    fs::remove(memory);
}

const CaseRegistration tarCase("batch_vs_tar", 55, DriveTar);

} // namespace

} // namespace korvex::bench

#endif
