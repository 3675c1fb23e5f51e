// Directory load through the real main window, from "Go" to the summary
// entry (at 1,000 blocks until the list and the log have been painted),
// beside a baseline that does the same record reads through the same reader
// and the same event pass per block with the same 10 ms timer running, but
// keeps no tables, fills no list and shows no progress.

#include "BenchRegistry.h"
#include "BenchWindow.h"
#include "ChildRun.h"
#include "GapPool.h"
#include "Memory.h"
#include "PageCache.h"
#include "PaintWatch.h"
#include "Responsiveness.h"

#include "ArchiveBuilder.h"

#include "format/ArchiveFile.h"
#include "ui/list/BlockListView.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPlainTextEdit>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace korvex::bench {

namespace {

// At this many blocks and below, a load is timed until it is painted: the
// summary entry alone would leave out what the user waits for.
constexpr int PaintedUpTo = 1000;

// Blocks of 0 to 63 bytes, or, scattered, of 1 to 8 KiB, so that every
// block header lies on a page of its own.
bool WriteLoadArchive(const std::string& path, int blocks, bool scattered = false) {
    ArchiveBuilder builder;
    static const char* const kinds[] = {".txt", ".spr", ".aud", ".smk", ".pal", ".ldf", ".dat"};
    for (int i = 0; i < blocks; ++i) {
        ArchiveBuilder::Block block;
        block.name = "block" + std::to_string(i) + kinds[i % 7];
        block.generatedSize =
            scattered ? 1024 + (static_cast<int64_t>(i) * 2654435761U) % 7169 : (i * 37) % 64;
        builder.Add(std::move(block));
    }
    return builder.WriteTo(path);
}

// The measured load, from "Go" to the painted list and log, a function of
// its own so a profiler can be told to count only inside it:
// valgrind --tool=callgrind --toggle-collect='*MeasuredLoad*'. Returns the
// seconds until the load returned and until it was painted.
[[gnu::noinline]] std::pair<double, double>
MeasuredLoad(BenchWindow& window, PaintWatch& listPainted, PaintWatch& logPainted) {
    QElapsedTimer clock;
    clock.start();
    window.Go();
    const double returned = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // What the load changed is painted in the event passes after it.
    listPainted.Reset();
    logPainted.Reset();
    while (!(listPainted.Painted() && logPainted.Painted()) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents();
    }
    return {returned, static_cast<double>(clock.nsecsElapsed()) / 1e9};
}

int KorvexLoad(const std::vector<std::string>& arguments) {
    const std::string& archive = arguments.at(0);
    const int blocks = std::stoi(arguments.at(1));
    BenchWindow w(archive);
    w.WarmUp();
    BlockListView* list = w.Window().findChild<BlockListView*>(QStringLiteral("lstFiles"));
    QPlainTextEdit* log = w.Window().findChild<QPlainTextEdit*>(QStringLiteral("txtLog"));
    PaintWatch listPainted(*list->viewport());
    PaintWatch logPainted(*log->viewport());
    Responsiveness responsiveness;
    const int64_t before = Memory::Resident();
    Memory::ResetPeak();
    responsiveness.Start();
    const auto [returned, painted] = MeasuredLoad(w, listPainted, logPainted);
    const double gap = responsiveness.LongestGapMs();
    const int64_t peak = Memory::Peak();

    QAbstractItemModel* model = list->model();
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    if (model->rowCount() != blocks || selected.size() != 1 ||
        selected.first().row() != blocks - 1 || !listPainted.Painted()) {
        std::fprintf(stderr, "the load listed %d rows, expected %d with the last selected\n",
                     model->rowCount(), blocks);
        return 1;
    }
    Values values = {{"seconds", returned},
                     {"painted_seconds", painted},
                     {"bytes_per_block", static_cast<double>(peak - before) / blocks},
                     {"longest_gap_ms", gap},
                     {"peak_rss_bytes", static_cast<double>(peak)}};
    responsiveness.AddTo(values);
    ChildRun::Report(values);
    return 0;
}

// The baseline's walk, a function of its own for the profiler as above
// (--toggle-collect='*MeasuredWalk*'). Returns the blocks walked, or -1.
[[gnu::noinline]] int32_t MeasuredWalk(const std::string& archive) {
    ArchiveFile file;
    ArchiveHeader header;
    FileError error;
    if (!file.Open(archive, error) || !file.ReadArchiveHeader(header, error)) {
        return -1;
    }
    int32_t position = ArchiveHeader::DirectoryStart;
    for (int32_t block = 1; block <= header.BlockCount; ++block) {
        DirEntry entry;
        BlockHeader blockHeader;
        if (!file.ReadDirEntry(position, entry, error) ||
            !file.ReadBlockHeader(entry.Offset, blockHeader, error)) {
            return -1;
        }
        position += entry.Length + 4;
        QCoreApplication::processEvents();
    }
    return header.BlockCount;
}

int BaselineLoad(const std::vector<std::string>& arguments) {
    const std::string& archive = arguments.at(0);
    const int blocks = std::stoi(arguments.at(1));
    BenchWindow w(archive);
    w.WarmUp();
    Responsiveness responsiveness;
    QElapsedTimer clock;
    responsiveness.Start();
    clock.start();
    const int32_t walked = MeasuredWalk(archive);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double gap = responsiveness.LongestGapMs();
    if (walked != blocks) {
        return 1;
    }
    ChildRun::Report({{"seconds", seconds}, {"longest_gap_ms", gap}});
    return 0;
}

void DriveLoad(const BenchOptions& options, Report& report) {
    std::vector<int> sizes = {1000, 10000, 100000, 1000000, 4000000};
    if (options.quick) {
        sizes = {1000, 10000, 100000};
    }
    for (const int blocks : sizes) {
        const std::string archive = options.folder + "/load" + std::to_string(blocks) + ".cfs";
        if (!WriteLoadArchive(archive, blocks)) {
            report.Failed("writing the archive of " + std::to_string(blocks) + " blocks");
            continue;
        }
        const std::vector<std::string> arguments = {archive, std::to_string(blocks)};
        // Small loads take milliseconds: more runs for a steady median.
        const int runs = blocks <= 100000 ? std::max(options.runs, 15) : options.runs;
        ReportRow row;
        row.kase = "load";
        row.size = blocks;
        row.baselineName = "same reads and event passes";
        Samples bytes;
        double gap = 0.0;
        double baselineGap = 0.0;
        double peak = 0.0;
        Samples painted;
        GapPool gaps;
        bool failed = false;
        for (int run = 0; run < runs && !failed; ++run) {
            for (int side = 0; side < 2; ++side) {
                // Alternating, each side first every other round.
                const bool korvex = (run + side) % 2 == 0;
                const auto values =
                    ChildRun::Child(options, korvex ? "load" : "load-baseline", arguments);
                if (!values) {
                    failed = true;
                    break;
                }
                const Values& v = *values;
                if (korvex) {
                    row.korvex.Add(blocks <= PaintedUpTo ? v.at("painted_seconds")
                                                         : v.at("seconds"));
                    painted.Add(v.at("painted_seconds"));
                    bytes.Add(v.at("bytes_per_block"));
                    gap = std::max(gap, v.at("longest_gap_ms"));
                    gaps.Add(v);
                    peak = std::max(peak, v.at("peak_rss_bytes"));
                } else {
                    row.baseline.Add(v.at("seconds"));
                    baselineGap = std::max(baselineGap, v.at("longest_gap_ms"));
                }
            }
        }
        std::filesystem::remove(archive);
        if (failed) {
            report.Failed("load of " + std::to_string(blocks) + " blocks");
            continue;
        }
        row.bytesPerBlock = bytes.Median();
        row.longestGapMs = gap;
        row.gapP99Ms = gaps.Percentile99();
        row.baselineLongestGapMs = baselineGap;
        row.peakRssBytes = peak;
        row.extra["painted_median"] = painted.Median();
        const double ratioTarget = blocks <= PaintedUpTo ? 1.5 : 1.25;
        char target[128];
        std::snprintf(target, sizeof target, "ratio <= %.2f%s, gap <= 15 ms, <= 80 B/block",
                      ratioTarget, blocks <= PaintedUpTo ? " (until painted)" : "");
        row.target = target;
        row.met = *row.Ratio() <= ratioTarget && gap <= 15.0 && *row.bytesPerBlock <= 80.0;
        report.Add(row);
    }
}

// The load of 100,000 blocks of 1 to 8 KiB, whose headers lie on pages of
// their own over 470 MB, beside the same load over blocks of 0 to 63 bytes:
// the cost per block of headers far apart. Measured twice: with both
// archives' pages cached as the builder's writes left them (small pages),
// then as after reading them from the disk (see PageCache::ReadBack).
void DriveScatteredLoad(const BenchOptions& options, Report& report) {
    const int blocks = 100000;
    const std::string scattered = options.folder + "/scattered.cfs";
    const std::string tiny = options.folder + "/tiny.cfs";
    if (!WriteLoadArchive(scattered, blocks, true) || !WriteLoadArchive(tiny, blocks)) {
        report.Failed("writing the archives of scattered and tiny blocks");
        return;
    }
    for (const bool readBack : {false, true}) {
        if (readBack && !(PageCache::ReadBack(scattered) && PageCache::ReadBack(tiny))) {
            report.Failed("reading back the archives of scattered and tiny blocks");
            break;
        }
        ReportRow row;
        row.kase = "load_scattered";
        row.size = blocks;
        row.baselineName = std::string("the same load over tiny blocks, ") +
                           (readBack ? "read back from disk" : "as written");
        GapPool gaps;
        double gap = 0.0;
        Samples bytes;
        bool failed = false;
        const int runs = std::max(options.runs, 15);
        for (int run = 0; run < runs && !failed; ++run) {
            for (int side = 0; side < 2 && !failed; ++side) {
                const bool far = (run + side) % 2 == 0;
                const auto values = ChildRun::Child(
                    options, "load", {far ? scattered : tiny, std::to_string(blocks)});
                failed = !values;
                if (values) {
                    (far ? row.korvex : row.baseline).Add(values->at("seconds"));
                    if (far) {
                        gap = std::max(gap, values->at("longest_gap_ms"));
                        gaps.Add(*values);
                        bytes.Add(values->at("bytes_per_block"));
                    }
                }
            }
        }
        if (failed) {
            report.Failed("load of scattered blocks");
            break;
        }
        row.longestGapMs = gap;
        row.gapP99Ms = gaps.Percentile99();
        row.bytesPerBlock = bytes.Median();
        row.target = "ratio <= 1.20 (per block, scattered against tiny), gap <= 15 ms";
        row.met = *row.Ratio() <= 1.2 && gap <= 15.0;
        report.Add(row);
    }
    std::filesystem::remove(scattered);
    std::filesystem::remove(tiny);
}

const CaseRegistration loadCase("load", 10, DriveLoad);
const CaseRegistration scatteredLoadCase("load_scattered", 11, DriveScatteredLoad);
const ChildRegistration loadChild("load", KorvexLoad);
const ChildRegistration loadBaselineChild("load-baseline", BaselineLoad);

} // namespace

} // namespace korvex::bench
