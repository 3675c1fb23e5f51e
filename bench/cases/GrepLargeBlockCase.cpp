// korvex-cli grep -c -F over an archive whose data is mostly one large
// block (512 MiB among 64 blocks of 1 MiB, in the page cache), for a string
// that is absent and one found in the large block 100 times: beside ripgrep
// (rg -c -a -F) over the same blocks extracted into a folder, which searches
// each file on one thread. The large block's stretches are searched by all
// the threads, so it does not hold the search up on one of them.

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

// grep's exit status 1 (nothing found) is a run like any other; the output
// goes to a file.
std::vector<std::string> NoMatchIsFine(const std::string& output,
                                       const std::vector<std::string>& command) {
    std::vector<std::string> wrapped = {"sh", "-c", "\"$@\" >'" + output + "'; [ $? -le 1 ]", "sh"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

// The sum of the counts of the "name:count" lines a command prints.
long long CountedBy(const std::vector<std::string>& command) {
    std::string line = "'";
    for (const std::string& word : command) {
        line += word + "' '";
    }
    line.resize(line.size() - 2);
    long long sum = 0;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        char text[4096];
        while (std::fgets(text, sizeof text, pipe) != nullptr) {
            const std::string read(text);
            const std::size_t colon = read.rfind(':');
            sum += std::stoll(colon == std::string::npos ? read : read.substr(colon + 1));
        }
        ::pclose(pipe);
    }
    return sum;
}

void DriveLargeBlock(const BenchOptions& options, Report& report) {
    const int64_t large = options.quick ? 64LL << 20 : 512LL << 20;
    const int64_t small = 1LL << 20;
    const std::string found = "MODDER-NEEDLE-42";
    const std::string absent = "KORVEX-ABSENT-NEEDLE";
    ArchiveBuilder builder;
    for (int i = 0; i < 65; ++i) {
        ArchiveBuilder::Block block;
        char name[32];
        std::snprintf(name, sizeof name, "data%02d.dat", i);
        block.name = name;
        if (i == 32) {
            block.data.resize(static_cast<std::size_t>(large));
            for (int64_t b = 0; b < large; ++b) {
                block.data[static_cast<std::size_t>(b)] =
                    static_cast<char>(ArchiveBuilder::PatternByte(b));
            }
            for (int n = 0; n < 100; ++n) {
                block.data.replace(static_cast<std::size_t>(large / 100 * n + 12345), found.size(),
                                   found);
            }
        } else {
            block.generatedSize = small;
        }
        builder.Add(std::move(block));
    }
    const std::string archive = options.folder + "/grep-large.cfs";
    const std::string folder = options.folder + "/grep-large-blocks";
    const std::string output = options.folder + "/grep-large-output";
    const std::string cli = KORVEX_CLI_PATH;
    const auto cleanUp = [&] {
        fs::remove(archive);
        fs::remove_all(folder);
        fs::remove(output);
    };
    if (!builder.WriteTo(archive) ||
        !ChildRun::Command({cli, "extract", archive, "--all", "-o", folder}, true)) {
        report.Failed("writing the archive with a large block and its folder");
        return cleanUp();
    }
    if (!ChildRun::Command({"rg", "--version"}, true)) {
        report.Failed("grep_large_block: rg is not installed (scripts/bench.sh installs ripgrep)");
        return cleanUp();
    }
    PageCache::ReadBack(archive);
    for (const auto& entry : fs::directory_iterator(folder)) {
        PageCache::ReadBack(entry.path().string());
    }

    for (const std::string& needle : {absent, found}) {
        const bool present = needle == found;
        const std::vector<std::string> korvex = {cli,    "grep", "-c", "-F", "--encoding=cp1252",
                                                 needle, archive};
        const std::vector<std::string> ripgrep = {"rg", "-c", "-a", "-F", needle, folder};
        const long long expected = present ? 100 : 0;
        const long long ours = CountedBy(korvex);
        const long long theirs = CountedBy(ripgrep);
        if (ours != expected || theirs != expected) {
            std::fprintf(stderr,
                         "grep_large_block: %s counted %lld (korvex-cli), %lld (rg), not %lld\n",
                         needle.c_str(), ours, theirs, expected);
            report.Failed("grep_large_block counts of " + needle);
            continue;
        }
        Samples korvexRuns;
        Samples baselineRuns;
        bool failed = false;
        for (int run = 0; run < options.runs && !failed; ++run) {
            for (int side = 0; side < 2 && !failed; ++side) {
                const bool korvexSide = (run + side) % 2 == 0;
                const auto took =
                    ChildRun::Command(NoMatchIsFine(output, korvexSide ? korvex : ripgrep), true);
                failed = !took;
                if (took) {
                    (korvexSide ? korvexRuns : baselineRuns).Add(*took);
                }
            }
        }
        if (failed) {
            report.Failed("grep_large_block of " + needle);
            continue;
        }
        ReportRow row;
        row.kase = "grep_large_block";
        row.size = large + 64 * small;
        row.korvex = korvexRuns;
        row.baseline = baselineRuns;
        row.baselineName =
            std::string("rg -c -a -F, extracted folder") + (present ? ", 100 matches" : ", absent");
        row.target = "ratio <= 0.7";
        row.met = *row.Ratio() <= 0.7;
        report.Add(row);
    }
    cleanUp();
}

const CaseRegistration largeBlockCase("grep_large_block", 61, DriveLargeBlock);

} // namespace

} // namespace korvex::bench

#endif
