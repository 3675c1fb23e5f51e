// Extraction of one large block through the real extract command, beside
// `cp` of a file holding exactly the block's bytes (cp copies in the kernel
// with copy_file_range) and beside a loop that reads and writes the same
// pieces with one event pass each and the same 10 ms timer running.

#include "BenchRegistry.h"
#include "BenchWindow.h"
#include "BlockBytes.h"
#include "ChildRun.h"
#include "GapPool.h"
#include "Memory.h"
#include "PageCache.h"
#include "Responsiveness.h"

#include "ArchiveBuilder.h"
#include "Recipes.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace korvex::bench {

namespace {

// Runs in a child process and takes its arguments by position: archive, piece, output, expected
// size. DriveExtract must pass them in this order. A result other than 0 is the failure path, on
// which no values are reported.
int KorvexExtract(const std::vector<std::string>& arguments) {
    const std::string& archive = arguments.at(0);
    const int32_t piece = std::stoi(arguments.at(1));
    const std::string& output = arguments.at(2);
    const auto expected = static_cast<std::uintmax_t>(std::stoll(arguments.at(3)));
    BenchWindow w(archive, piece);
    w.Go();
    w.Select(0);
    // The click below takes no arguments, so the destination has to be in place before it.
    w.Answers().outputPath = QString::fromStdString(output);
    // A file left by an earlier run would have the right size and could pass the check below even
    // if this extraction wrote nothing.
    std::filesystem::remove(output);
    Responsiveness responsiveness;
    // Taken after the window is built and the block selected, so the growth reported is the peak
    // during the extraction less what was resident already. The peak is reset for the same reason:
    // otherwise it could date from loading.
    const int64_t before = Memory::Resident();
    Memory::ResetPeak();
    QElapsedTimer clock;
    responsiveness.Start();
    clock.start();
    // The clock is read as soon as this returns, so the time is right only if the extraction is
    // finished by then. The size check below catches a file that is still short.
    w.Window().mnuExtract_Click();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Gap and peak are read before the file is checked and removed, which keeps that work out of
    // the figures.
    const double gap = responsiveness.LongestGapMs();
    const int64_t peak = Memory::Peak();
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(output, failure);
    std::filesystem::remove(output);
    // The error code is tested as well because file_size returns the largest uintmax_t on failure,
    // which is no real size.
    if (failure || size != expected) {
        std::fprintf(stderr, "the extraction wrote %ju bytes, expected %ju\n", size, expected);
        return 1;
    }
    // DriveExtract looks these keys up with at(), which throws for a missing one, so a key renamed
    // here must be renamed there too.
    Values values = {{"seconds", seconds},
                     {"longest_gap_ms", gap},
                     {"rss_growth_bytes", static_cast<double>(peak - before)},
                     {"peak_rss_bytes", static_cast<double>(peak)}};
    responsiveness.AddTo(values);
    ChildRun::Report(values);
    return 0;
}

// Takes one argument more than KorvexExtract, the offset of the block's bytes, because it reads
// them straight from the archive file. The clock covers opening, copying and closing.
int LoopExtract(const std::vector<std::string>& arguments) {
    const std::string& archive = arguments.at(0);
    const auto piece = static_cast<std::size_t>(std::stoi(arguments.at(1)));
    const std::string& output = arguments.at(2);
    const int64_t start = std::stoll(arguments.at(3));
    const int64_t length = std::stoll(arguments.at(4));
    BenchWindow w(archive, static_cast<int32_t>(piece));
    std::filesystem::remove(output);
    Responsiveness responsiveness;
    QElapsedTimer clock;
    responsiveness.Start();
    clock.start();
    const int in = ::open(archive.c_str(), O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
        return 1;
    }
    std::vector<char> buffer(piece);
    int64_t copied = 0;
    while (copied < length) {
        // The last piece is cut to what remains, so the loop does not read on into whatever
        // follows the block. With 64 MiB and pieces of 65536 it makes 1,024 full passes; with
        // 2048, 32,768.
        const auto want = static_cast<std::size_t>(
            std::min<int64_t>(static_cast<int64_t>(piece), length - copied));
        const ssize_t got = ::pread(in, buffer.data(), want, start + copied);
        // A read of 0 means the archive ended before the block did; without this test the loop
        // would spin forever. A short write counts as a failure and is not resumed.
        if (got <= 0 || ::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) {
            return 1;
        }
        // Advances by what was read, not by what was asked for, so a short read merely leads to
        // another pass from the right offset.
        copied += got;
        // Lets the running timer fire between pieces; without it the longest gap would span the
        // whole copy.
        QCoreApplication::processEvents();
    }
    ::close(out);
    ::close(in);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double gap = responsiveness.LongestGapMs();
    std::filesystem::remove(output);
    ChildRun::Report({{"seconds", seconds}, {"longest_gap_ms", gap}});
    return 0;
}

// The archive and the data file are written once and serve all three piece sizes. Each size has
// its own samples and yields two rows, which share the Korvex figures and differ in the baseline.
void DriveExtract(const BenchOptions& options, Report& report) {
    const int64_t blockSize = options.quick ? 64LL << 20 : 512LL << 20;
    const ArchiveBuilder builder = test::Recipes::OneBigBlock("movie.smk", blockSize);
    ArchiveBuilder::Layout layout;
    const std::string archive = options.folder + "/extract.cfs";
    const std::string data = options.folder + "/movie-data.smk";
    const std::string output = options.folder + "/extracted.smk";
    if (!builder.WriteTo(archive, &layout) ||
        !BlockBytes::Write(archive, layout.dataStarts[0], blockSize, data)) {
        report.Failed("writing the extraction archive");
        return;
    }
    PageCache::Warm(archive);
    PageCache::Warm(data);
    // Numbers reach the children as text and are parsed back there.
    const std::string size = std::to_string(blockSize);
    for (const int32_t piece : {2048, 65536, 1048576}) {
        const std::string pieceText = std::to_string(piece);
        Samples korvex;
        Samples copy;
        Samples loop;
        double gap = 0.0;
        GapPool gaps;
        double loopGap = 0.0;
        double growth = 0.0;
        double peak = 0.0;
        bool failed = false;
        for (int run = 0; run < options.runs && !failed; ++run) {
            // The three in turn, each first once every three rounds.
            for (int turn = 0; turn < 3 && !failed; ++turn) {
                // Round 0 runs extract, cp, loop; round 1 cp, loop, extract; round 2 loop,
                // extract, cp.
                switch ((run + turn) % 3) {
                case 0: {
                    const auto v =
                        ChildRun::Child(options, "extract", {archive, pieceText, output, size});
                    failed = !v;
                    if (v) {
                        // This is the child's own clock around the click, so starting the process
                        // and loading the archive are not in it.
                        korvex.Add(v->at("seconds"));
                        gap = std::max(gap, v->at("longest_gap_ms"));
                        // The whole map goes in, including what AddTo put there, for the 99th
                        // percentile over all runs; gap above keeps just the single worst one.
                        gaps.Add(*v);
                        growth = std::max(growth, v->at("rss_growth_bytes"));
                        peak = std::max(peak, v->at("peak_rss_bytes"));
                    }
                    break;
                }
                case 1: {
                    // cp would otherwise overwrite a file left in place, while the two children
                    // remove it before they start.
                    std::filesystem::remove(output);
                    const auto seconds = ChildRun::Command({"cp", data, output});
                    failed = !seconds;
                    if (seconds) {
                        copy.Add(*seconds);
                    }
                    std::filesystem::remove(output);
                    break;
                }
                default: {
                    const auto v = ChildRun::Child(
                        options, "extract-loop",
                        {archive, pieceText, output, std::to_string(layout.dataStarts[0]), size});
                    failed = !v;
                    if (v) {
                        loop.Add(v->at("seconds"));
                        loopGap = std::max(loopGap, v->at("longest_gap_ms"));
                    }
                    break;
                }
                }
            }
        }
        // A failure costs only this piece size: failed and the samples are declared inside the
        // loop, so the next size starts afresh.
        if (failed) {
            report.Failed("extraction in pieces of " + pieceText);
            continue;
        }
        ReportRow row;
        row.size = blockSize;
        row.piece = piece;
        row.korvex = korvex;
        row.longestGapMs = gap;
        row.gapP99Ms = gaps.Percentile99();
        row.peakRssBytes = peak;
        row.extra["rss_growth_bytes"] = growth;

        // Copied from the common row, so the baseline fields set here do not carry over into the
        // second comparison.
        ReportRow versusCp = row;
        versusCp.kase = "extract_vs_cp";
        versusCp.baseline = copy;
        versusCp.baselineName = "cp";
        // For pieces of 2048 the ratio to cp is reported without a target; that size is held to
        // the loop's target further down instead.
        if (piece >= 65536) {
            versusCp.target = "ratio <= 1.1";
            versusCp.met = *versusCp.Ratio() <= 1.1;
        }
        report.Add(versusCp);

        ReportRow versusLoop = row;
        versusLoop.kase = "extract_vs_loop";
        versusLoop.baseline = loop;
        versusLoop.baselineName = "read/write loop, event pass per piece";
        versusLoop.baselineLongestGapMs = loopGap;
        // The reverse of the cp row: only the smallest piece has a target here.
        if (piece == 2048) {
            versusLoop.target = "ratio <= 1.2";
            versusLoop.met = *versusLoop.Ratio() <= 1.2;
        }
        report.Add(versusLoop);
    }
    // Must stay after the loop over the sizes, since every size reads both files again. The output
    // is removed too, as a loop child that fails midway leaves its file behind.
    std::filesystem::remove(archive);
    std::filesystem::remove(data);
    std::filesystem::remove(output);
}

const CaseRegistration extractCase("extract", 20, DriveExtract);
// Children are found by these strings, which must match the ones DriveExtract passes to
// ChildRun::Child. The case and the first child share the name "extract" but are registered
// separately.
const ChildRegistration extractChild("extract", KorvexExtract);
const ChildRegistration loopChild("extract-loop", LoopExtract);

} // namespace

} // namespace korvex::bench
