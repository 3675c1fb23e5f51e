// korvex-cli probe of an archive of 100,000 blocks of unknown data beside the
// plain korvex-cli list of it, the whole program each (probe through
// korvex-cli, which hands it to korvex-cli-media), output dropped. Every
// block's first bytes tell nothing, so each one goes to FFmpeg's probing of
// the formats Korvex knows.

#include "BenchRegistry.h"
#include "ChildRun.h"

#include "ArchiveBuilder.h"

#include <filesystem>
#include <random>

#ifdef KORVEX_CLI_PATH

namespace korvex::bench {

namespace {

void DriveProbe(const BenchOptions& options, Report& report) {
    const int blocks = options.quick ? 10000 : 100000;
    ArchiveBuilder builder;
    std::mt19937 random(11);
    for (int i = 0; i < blocks; ++i) {
        // Random bytes, 64 to 4,159 of them: no signature, no text.
        std::string data(64 + i % 4096, '\0');
        for (char& c : data) {
            c = static_cast<char>(random());
        }
        data[0] = static_cast<char>(0x80 | (random() & 0x7F));
        builder.Add("block" + std::to_string(i) + ".dat", data);
    }
    const std::string archive = options.folder + "/probe.cfs";
    if (!builder.WriteTo(archive)) {
        report.Failed("writing the archive for probe");
        return;
    }
    const std::string cli = KORVEX_CLI_PATH;
    ReportRow row;
    row.kase = "probe_vs_list";
    row.size = blocks;
    row.baselineName = "korvex-cli list";
    bool failed = false;
    for (int run = 0; run < options.runs && !failed; ++run) {
        for (int side = 0; side < 2 && !failed; ++side) {
            const bool probe = (run + side) % 2 == 0;
            const std::vector<std::string> command = {cli, probe ? "probe" : "list", archive};
            const auto measured = ChildRun::Measure(options, command, "/dev/null");
            failed = !measured;
            if (measured) {
                (probe ? row.korvex : row.baseline).Add(measured->seconds);
            }
        }
    }
    std::filesystem::remove(archive);
    if (failed) {
        report.Failed("korvex-cli probe");
        return;
    }
    row.target = "ratio <= 3 (time)";
    row.met = *row.Ratio() <= 3.0;
    report.Add(row);
}

const CaseRegistration probeCase("probe", 83, DriveProbe);

} // namespace

} // namespace korvex::bench

#endif
