// korvex-cli grep -c -F over an archive of 10,000 blocks (1 GiB, in the page
// cache), for a string that is absent and one found 1,000 times: beside GNU
// grep -c -a -F of the archive file, and beside ripgrep (rg -c -a -F) over
// the same blocks extracted into a folder. korvex-cli searches the Windows-
// 1252 form (--encoding=cp1252) as the other two search one byte string; its
// default, every encoding at once, is timed too ("all_encodings_s").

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

// grep's exit status 1 (nothing found) is a run like any other. The output
// goes to a file: GNU grep writing to /dev/null stops at the first match.
std::vector<std::string> NoMatchIsFine(const std::string& output,
                                       const std::vector<std::string>& command) {
    std::vector<std::string> wrapped = {"sh", "-c", "\"$@\" >'" + output + "'; [ $? -le 1 ]", "sh"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

// What a command prints, for checking the counts once before the timing.
std::string Output(const std::vector<std::string>& command) {
    std::string line = "'";
    for (const std::string& word : command) {
        line += word + "' '";
    }
    line.resize(line.size() - 2);
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return out;
}

// The sum of the counts of "name:count" lines.
long long SumOfCounts(const std::string& output) {
    long long sum = 0;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        // "name:count", or the count alone (grep of one file).
        const std::size_t colon = line.rfind(':');
        if (!line.empty()) {
            sum += std::stoll(colon == std::string::npos ? line : line.substr(colon + 1));
        }
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return sum;
}

void DriveGrep(const BenchOptions& options, Report& report) {
    const int blocks = 10000;
    const int64_t total = options.quick ? 128LL << 20 : 1LL << 30;
    const int64_t blockSize = total / blocks;
    const std::string found = "MODDER-NEEDLE-42";
    const std::string absent = "KORVEX-ABSENT-NEEDLE";
    ArchiveBuilder builder;
    for (int i = 0; i < blocks; ++i) {
        ArchiveBuilder::Block block;
        char name[32];
        std::snprintf(name, sizeof name, "data%05d.dat", i);
        block.name = name;
        if (i % 10 == 0) {
            // One block in ten holds the needle once, in the middle.
            block.data.resize(static_cast<std::size_t>(blockSize));
            for (int64_t b = 0; b < blockSize; ++b) {
                block.data[static_cast<std::size_t>(b)] =
                    static_cast<char>(ArchiveBuilder::PatternByte(b));
            }
            block.data.replace(static_cast<std::size_t>(blockSize / 2), found.size(), found);
        } else {
            block.generatedSize = blockSize;
        }
        builder.Add(std::move(block));
    }
    const std::string archive = options.folder + "/grep.cfs";
    const std::string folder = options.folder + "/grep-blocks";
    const std::string cli = KORVEX_CLI_PATH;
    const auto cleanUp = [&] {
        fs::remove(archive);
        fs::remove_all(folder);
        fs::remove(options.folder + "/grep-output");
    };
    if (!builder.WriteTo(archive) ||
        !ChildRun::Command({cli, "extract", archive, "--all", "-o", folder}, true)) {
        report.Failed("writing the archive of 10,000 blocks and its folder");
        return cleanUp();
    }
    const bool haveRipgrep = ChildRun::Command({"rg", "--version"}, true).has_value();
    // Cached as after reading from the disk (large folios), for every side.
    PageCache::ReadBack(archive);
    for (const auto& entry : fs::directory_iterator(folder)) {
        PageCache::ReadBack(entry.path().string());
    }

    for (const std::string& needle : {absent, found}) {
        const bool present = needle == found;
        const std::vector<std::string> korvex = {cli,    "grep", "-c", "-F", "--encoding=cp1252",
                                                 needle, archive};
        const std::vector<std::string> every = {cli, "grep", "-c", "-F", needle, archive};
        const std::vector<std::string> grep = {"grep", "-c", "-a", "-F", needle, archive};
        const std::vector<std::string> ripgrep = {"rg", "-c", "-a", "-F", needle, folder};
        const long long expected = present ? 1000 : 0;
        const long long counts[] = {SumOfCounts(Output(korvex)), SumOfCounts(Output(every)),
                                    SumOfCounts(Output(grep)),
                                    haveRipgrep ? SumOfCounts(Output(ripgrep)) : expected};
        if (counts[0] != expected || counts[1] != expected || counts[2] != expected ||
            counts[3] != expected) {
            std::fprintf(stderr,
                         "grep_vs_grep: %s counted %lld (cp1252), %lld (all), %lld (grep), "
                         "%lld (rg), not %lld\n",
                         needle.c_str(), counts[0], counts[1], counts[2], counts[3], expected);
            report.Failed("grep counts of " + needle);
            continue;
        }
        for (int baseline = 0; baseline < (haveRipgrep ? 2 : 1); ++baseline) {
            Samples ours;
            Samples theirs;
            Samples all;
            bool failed = false;
            for (int run = 0; run < options.runs && !failed; ++run) {
                for (int side = 0; side < 3 && !failed; ++side) {
                    const int which = (run + side) % 3;
                    const auto took = ChildRun::Command(
                        NoMatchIsFine(options.folder + "/grep-output",
                                      which == 0   ? korvex
                                      : which == 1 ? (baseline == 0 ? grep : ripgrep)
                                                   : every),
                        true);
                    failed = !took;
                    if (took) {
                        (which == 0 ? ours : which == 1 ? theirs : all).Add(*took);
                    }
                }
            }
            if (failed) {
                report.Failed("grep of " + needle);
                continue;
            }
            ReportRow row;
            row.kase = "grep_vs_grep";
            row.size = total;
            row.korvex = ours;
            row.baseline = theirs;
            row.baselineName = std::string(baseline == 0 ? "GNU grep -c -a -F, archive"
                                                         : "rg -c -a -F, extracted folder") +
                               (present ? ", 1000 matches" : ", absent");
            row.extra["all_encodings_s"] = all.Median();
            const double target = baseline == 0 ? 1.1 : 0.7;
            row.target = baseline == 0 ? "ratio <= 1.1" : "ratio <= 0.7";
            row.met = *row.Ratio() <= target;
            report.Add(row);
        }
    }
    if (!haveRipgrep) {
        report.Failed("grep_vs_grep: rg is not installed (scripts/bench.sh installs ripgrep)");
    }
    cleanUp();
}

const CaseRegistration grepCase("grep_vs_grep", 60, DriveGrep);

} // namespace

} // namespace korvex::bench

#endif
