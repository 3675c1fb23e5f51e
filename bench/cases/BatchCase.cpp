// The batch case: korvex-cli extract --all of an archive of many small
// blocks, run as a program, against the batch's own ExtractBlock calls for
// the same blocks and names, made straight in a child process with a screen
// that shows nothing.

#include "BenchRegistry.h"
#include "ChildRun.h"

#include "ArchiveBuilder.h"
#include "FakeScreen.h"
#include "Recipes.h"

#include "format/BlockTables.h"
#include "operations/batch/BatchPlan.h"
#include "operations/extract/ExtractBlock.h"
#include "operations/load/QuietLoad.h"

#include <QElapsedTimer>

#include <cstdio>
#include <filesystem>
#include <iterator>

#ifdef KORVEX_CLI_PATH

namespace korvex::bench {

namespace {

namespace fs = std::filesystem;

constexpr int32_t Buffer = 1024 * 1024; // korvex-cli's default piece

// Loads the archive, plans every block into the output folder and times only
// the ExtractBlock calls.
int BatchBaseline(const std::vector<std::string>& arguments) {
    const std::string& archive = arguments.at(0);
    const std::string& output = arguments.at(1);
    BlockTables tables;
    QuietLoad(archive, tables);
    BatchPlan plan;
    std::string error;
    if (!BatchPlan::MakeAll(tables, output, plan, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Shows nothing and never stops: what is left of an extraction when the
    // screen costs nothing.
    NoProgress progress;
    QElapsedTimer clock;
    clock.start();
    OperationOutcome last;
    for (const BatchItem& item : plan.Items()) {
        last = ExtractBlock(item.BlockNumber, plan.PathOf(item.FileName), tables, Buffer, progress);
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!last.IsDone()) {
        std::fprintf(stderr, "%s\n", last.Sentence().c_str());
        return 1;
    }
    ChildRun::Report({{"seconds", seconds}});
    return 0;
}

void DriveBatch(const BenchOptions& options, Report& report) {
    const int blocks = options.quick ? 20000 : 100000;
    const std::string archive = options.folder + "/batch.cfs";
    if (!test::Recipes::ManyBlocks(blocks).WriteTo(archive)) {
        report.Failed("writing the batch archive");
        return;
    }
    ReportRow row;
    row.kase = "batch";
    row.size = blocks;
    row.baselineName = "ExtractBlock calls";
    for (int run = 0; run < options.runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            // Both start from an empty folder, in turn, so neither finds the
            // other's files.
            const bool cli = (run + side) % 2 == 0;
            const std::string output =
                options.folder + (cli ? "/cli" : "/base") + std::to_string(run);
            fs::create_directory(output);
            // Negative when the run failed.
            double seconds = -1.0;
            if (cli) {
                const std::vector<std::string> command = {
                    std::string(KORVEX_CLI_PATH), "extract", archive, "--all", "-o", output};
                const auto took = ChildRun::Command(command, true);
                if (took && std::distance(fs::directory_iterator(output),
                                          fs::directory_iterator()) == blocks) {
                    seconds = *took;
                }
            } else if (const auto v =
                           ChildRun::Child(options, "batch-baseline", {archive, output})) {
                seconds = v->at("seconds");
            }
            fs::remove_all(output);
            if (seconds < 0) {
                report.Failed("batch extraction");
                fs::remove(archive);
                return;
            }
            (cli ? row.korvex : row.baseline).Add(seconds);
        }
    }
    fs::remove(archive);
    report.Add(row);
}

const CaseRegistration batchCase("batch", 50, DriveBatch);
const ChildRegistration batchBaselineChild("batch-baseline", BatchBaseline);

} // namespace

} // namespace korvex::bench

#endif
