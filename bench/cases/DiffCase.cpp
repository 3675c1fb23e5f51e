// korvex-cli diff of two archives of 10,000 blocks (1 GiB each, in the page
// cache) that differ in the bytes of one block, the last, beside cmp of the
// two files: cmp stops at the first differing byte, so with the difference
// at the end both read every byte.

#include "BenchRegistry.h"
#include "ChildRun.h"
#include "PageCache.h"

#include "ArchiveBuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>

#ifdef KORVEX_CLI_PATH

namespace korvex::bench {

namespace {

namespace fs = std::filesystem;

// diff's and cmp's exit status 1 (different) is what is expected. The
// output goes to a file, as a program may do less for /dev/null.
std::vector<std::string> DifferentIsFine(const std::string& output,
                                         const std::vector<std::string>& command) {
    std::vector<std::string> wrapped = {"sh", "-c", "\"$@\" >'" + output + "'; [ $? -eq 1 ]", "sh"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

void DriveDiff(const BenchOptions& options, Report& report) {
    const int blocks = 10000;
    const int64_t total = options.quick ? 128LL << 20 : 1LL << 30;
    const int64_t blockSize = total / blocks;
    const std::string oldArchive = options.folder + "/diff-old.cfs";
    const std::string newArchive = options.folder + "/diff-new.cfs";
    bool written = true;
    for (const bool changed : {false, true}) {
        ArchiveBuilder builder;
        for (int i = 0; i < blocks; ++i) {
            ArchiveBuilder::Block block;
            char name[32];
            std::snprintf(name, sizeof name, "data%05d.dat", i);
            block.name = name;
            if (i == blocks - 1) {
                block.data.assign(static_cast<std::size_t>(blockSize), changed ? 'b' : 'a');
            } else {
                block.generatedSize = blockSize;
            }
            builder.Add(std::move(block));
        }
        written = written && builder.WriteTo(changed ? newArchive : oldArchive);
    }
    const auto cleanUp = [&] {
        fs::remove(oldArchive);
        fs::remove(newArchive);
        fs::remove(options.folder + "/diff-output");
    };
    if (!written) {
        report.Failed("writing the two archives to compare");
        return cleanUp();
    }
    PageCache::ReadBack(oldArchive);
    PageCache::ReadBack(newArchive);
    const std::string cli = KORVEX_CLI_PATH;
    const std::vector<std::string> korvex = {cli, "diff", oldArchive, newArchive};
    const std::vector<std::string> cmp = {"cmp", oldArchive, newArchive};
    Samples ours;
    Samples theirs;
    bool failed = false;
    for (int run = 0; run < options.runs && !failed; ++run) {
        for (int side = 0; side < 2 && !failed; ++side) {
            const bool mine = (run + side) % 2 == 0;
            const auto took = ChildRun::Command(
                DifferentIsFine(options.folder + "/diff-output", mine ? korvex : cmp), true);
            failed = !took;
            if (took) {
                (mine ? ours : theirs).Add(*took);
            }
        }
    }
    cleanUp();
    if (failed) {
        report.Failed("korvex-cli diff or cmp of two archives");
        return;
    }
    ReportRow row;
    row.kase = "diff_vs_cmp";
    row.size = total;
    row.korvex = ours;
    row.baseline = theirs;
    row.baselineName = "cmp, one block differs (the last)";
    row.target = "ratio <= 1.2";
    row.met = *row.Ratio() <= 1.2;
    report.Add(row);
}

const CaseRegistration diffCase("diff_vs_cmp", 61, DriveDiff);

} // namespace

} // namespace korvex::bench

#endif
