// One large block out of the archive through korvex-cli, the whole program
// with its default piece: `extract` into a folder and `cat` into a file,
// each beside `cp` of a file holding exactly the block's bytes, in turn.

#include "BenchRegistry.h"
#include "BlockBytes.h"
#include "ChildRun.h"
#include "PageCache.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "Recipes.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

#ifdef KORVEX_CLI_PATH

namespace korvex::bench {

namespace {

namespace fs = std::filesystem;

// When the file is missing, file_size sets the error code instead of throwing, so a command that
// wrote nothing gives false here and not an exception.
bool SameSize(const std::string& path, int64_t size) {
    std::error_code failure;
    return static_cast<int64_t>(fs::file_size(path, failure)) == size && !failure;
}

// Each round takes one sample of extract, one of cat and two of cp, so both report rows get a cp
// series of their own, as long as the series they are compared with. The first failing run ends
// all rounds, and then neither row is reported.
void DriveCliCopy(const BenchOptions& options, Report& report) {
    const int64_t blockSize = options.quick ? 64LL << 20 : 512LL << 20;
    const ArchiveBuilder builder = test::Recipes::OneBigBlock("movie.smk", blockSize);
    ArchiveBuilder::Layout layout;
    const std::string archive = options.folder + "/cli-copy.cfs";
    const std::string data = options.folder + "/cli-copy-data.smk";
    const std::string folder = options.folder + "/cli-copy-out";
    const std::string extracted = folder + "/movie.smk";
    const std::string copied = options.folder + "/cli-copy.cp";
    const std::string written = options.folder + "/cli-copy.cat";
    fs::create_directory(folder);
    if (!builder.WriteTo(archive, &layout)) {
        report.Failed("writing the archive of one large block");
        return;
    }
    // The block's bytes alone, for cp.
    if (!BlockBytes::Write(archive, layout.dataStarts[0], blockSize, data)) {
        report.Failed("writing the block's bytes for cp");
        return;
    }
    // Both sources are prepared before the first round, as korvex-cli reads the archive while cp
    // reads the data file.
    PageCache::Warm(archive);
    PageCache::Warm(data);
    const std::string cli = KORVEX_CLI_PATH;

    Samples extract;
    Samples cat;
    Samples copyForExtract;
    Samples copyForCat;
    double extractPeak = 0.0;
    double catPeak = 0.0;
    bool failed = false;
    for (int run = 0; run < options.runs && !failed; ++run) {
        // Four in turn: extract, cp, cat, cp; each first once every four
        // rounds.
        for (int turn = 0; turn < 4 && !failed; ++turn) {
            // Round 0 runs 0, 1, 2, 3 and round 1 runs 1, 2, 3, 0. The order is cyclic, so a cp
            // falls between extract and cat in every round.
            const int which = (run + turn) % 4;
            std::optional<ChildRun::Measured> measured;
            std::string output;
            if (which == 0) {
                output = extracted;
                measured = ChildRun::Measure(
                    options, {cli, "extract", archive, "movie.smk", "-o", folder}, "/dev/null");
            } else if (which == 2) {
                // cat's product is its standard output, so the file to check is also where the
                // output is sent; the other two commands write their file themselves.
                output = written;
                measured = ChildRun::Measure(options, {cli, "cat", archive, "movie.smk"}, written);
            } else {
                output = copied;
                measured = ChildRun::Measure(options, {"cp", data, copied}, "/dev/null");
            }
            // The size must be read before the output is removed. Only the length is compared, not
            // the content.
            failed = !measured || !SameSize(output, blockSize);
            // Removed after failures too, and outside the measured command, so each run creates
            // its file anew instead of overwriting the last one.
            fs::remove(output);
            // Leaving here keeps the switch below from dereferencing an empty measurement.
            if (failed) {
                break;
            }
            switch (which) {
            case 0:
                extract.Add(measured->seconds);
                // Times are kept as samples, but of memory only the highest peak of all rounds is
                // kept.
                extractPeak = std::max(extractPeak, measured->peakRssBytes);
                break;
            case 1:
                copyForExtract.Add(measured->seconds);
                break;
            case 2:
                cat.Add(measured->seconds);
                catPeak = std::max(catPeak, measured->peakRssBytes);
                break;
            default:
                copyForCat.Add(measured->seconds);
                break;
            }
        }
    }
    // Clean-up comes before the check of failed, so both ways out of the rounds pass through it.
    fs::remove(archive);
    fs::remove(data);
    fs::remove_all(folder);
    if (failed) {
        report.Failed("korvex-cli extract or cat of one large block");
        return;
    }
    ReportRow extractRow;
    extractRow.kase = "extract_cli_vs_cp";
    extractRow.size = blockSize;
    // Only recorded in the row: neither command line passes a piece size, so this has to follow
    // the program's default by hand.
    extractRow.piece = 1024 * 1024; // korvex-cli's default
    extractRow.korvex = extract;
    extractRow.baseline = copyForExtract;
    extractRow.baselineName = "cp";
    extractRow.peakRssBytes = extractPeak;
    extractRow.target = "ratio <= 1.15";
    // Ratio() is dereferenced unchecked, which relies on the rounds above having filled both
    // series.
    extractRow.met = *extractRow.Ratio() <= 1.15;
    report.Add(extractRow);

    ReportRow catRow;
    catRow.kase = "cat_vs_cp";
    catRow.size = blockSize;
    catRow.piece = 1024 * 1024;
    catRow.korvex = cat;
    catRow.baseline = copyForCat;
    catRow.baselineName = "cp";
    catRow.peakRssBytes = catPeak;
    catRow.target = "ratio <= 1.15";
    catRow.met = *catRow.Ratio() <= 1.15;
    report.Add(catRow);
}

// Nothing calls DriveCliCopy by name; constructing this object hands it to the registry. Without
// KORVEX_CLI_PATH the whole case is left out of the build.
const CaseRegistration cliCopyCase("cli_copy", 25, DriveCliCopy);

} // namespace

} // namespace korvex::bench

#endif
