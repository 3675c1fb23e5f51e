// korvex-cli list --json beside the plain list of the same archive, the
// whole program each, output dropped: time and peak resident size.

#include "BenchRegistry.h"
#include "ChildRun.h"

#include "ArchiveBuilder.h"

#include <algorithm>
#include <filesystem>

#ifdef KORVEX_CLI_PATH

namespace korvex::bench {

namespace {

// Compares two runs of the same program over the same archive, so the difference between them is
// the cost of the JSON form.
void DriveListJson(const BenchOptions& options, Report& report) {
    const int blocks = options.quick ? 400000 : 4000000;
    ArchiveBuilder builder;
    static const char* const kinds[] = {".txt", ".spr", ".aud", ".smk", ".pal", ".ldf", ".dat"};
    for (int i = 0; i < blocks; ++i) {
        ArchiveBuilder::Block block;
        block.name = "block" + std::to_string(i) + kinds[i % 7];
        // Since 37 is odd, any 64 blocks in a row take each size from 0 to 63 once: 0, 37, 10, 47
        // and so on.
        block.generatedSize = (i * 37) % 64;
        builder.Add(std::move(block));
    }
    const std::string archive = options.folder + "/list.cfs";
    if (!builder.WriteTo(archive)) {
        report.Failed("writing the archive for list");
        return;
    }
    const std::string cli = KORVEX_CLI_PATH;
    ReportRow row;
    row.kase = "list_json_vs_list";
    row.size = blocks;
    row.baselineName = "korvex-cli list";
    double jsonPeak = 0.0;
    double plainPeak = 0.0;
    bool failed = false;
    for (int run = 0; run < options.runs && !failed; ++run) {
        for (int side = 0; side < 2 && !failed; ++side) {
            // Even runs start with the JSON list, odd runs with the plain one.
            const bool json = (run + side) % 2 == 0;
            std::vector<std::string> command = {cli, "list", archive};
            if (json) {
                command.push_back("--json");
            }
            const auto measured = ChildRun::Measure(options, command, "/dev/null");
            failed = !measured;
            if (measured) {
                (json ? row.korvex : row.baseline).Add(measured->seconds);
                // Each side keeps its highest peak over all runs, while its times are collected as
                // samples.
                double& peak = json ? jsonPeak : plainPeak;
                peak = std::max(peak, measured->peakRssBytes);
            }
        }
    }
    // Removed before the check, so a failed run leaves no archive behind either.
    std::filesystem::remove(archive);
    if (failed) {
        report.Failed("korvex-cli list");
        return;
    }
    row.peakRssBytes = jsonPeak;
    // In MiB, unlike the JSON peak above, which is in bytes. Neither peak enters the verdict,
    // which rests on time alone.
    row.extra["list_peak_rss_mib"] = plainPeak / 1048576.0;
    row.target = "ratio <= 2 (time)";
    row.met = *row.Ratio() <= 2.0;
    report.Add(row);
}

// Registered only when KORVEX_CLI_PATH is defined, as the whole case sits inside that condition.
const CaseRegistration listJsonCase("list_json", 60, DriveListJson);

} // namespace

} // namespace korvex::bench

#endif
