// The hex view of a 1 GiB block: from the command to the painted viewer, the
// growth of the peak resident size meanwhile, and the repaint after each of
// 41 jumps through the block and 40 page steps; beside a bare lower bound
// that reads the first 64 KiB of the block with one pread and lays out the
// lines of one screen, with no window.

#include "BenchRegistry.h"
#include "BenchWindow.h"
#include "ChildRun.h"
#include "ViewerScroll.h"
#include "ViewerScrollSamples.h"

#include "ArchiveBuilder.h"

#include "ui/windows/frmHex.h"
#include "viewing/HexLines.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace korvex::bench {

namespace {

// Runs in a child process started by DriveHex with the archive's path as its only argument. It
// loads the archive, selects row 0, the only block there, and leaves the timing and scrolling to
// ViewerScroll, whose result becomes the exit status.
int KorvexHex(const std::vector<std::string>& arguments) {
    BenchWindow w(arguments.at(0));
    w.Go();
    w.Select(0);
    ViewerScroll run;
    // Captures the window by reference, which holds because Run is called below while w is still
    // alive.
    run.open = [&w] {
        w.Window().mnuViewHex_Click();
        return w.Window().HexViewer();
    };
    run.view = QStringLiteral("txtHex");
    run.waitMs = 60000;
    run.noView = "no hex viewer with a view txtHex";
    run.notPainted = "the hex viewer did not paint a scrollable view";
    return run.Run();
}

// The lower bound, given the archive's path and the file offset where the block's data starts, so
// it needs no directory read. The clock starts before the open, so opening, allocating, reading
// and laying out all count.
int BareHex(const std::vector<std::string>& arguments) {
    const int64_t start = std::stoll(arguments.at(1));
    QElapsedTimer clock;
    clock.start();
    const int fd = ::open(arguments.at(0).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 1;
    }
    constexpr std::size_t Window = 64 * 1024;
    auto bytes = std::make_unique<unsigned char[]>(Window);
    const ssize_t got = ::pread(fd, bytes.get(), Window, start);
    ::close(fd);
    // A short read fails the run instead of timing less work; even the quick run's 64 MiB block
    // fills the window.
    if (got != static_cast<ssize_t>(Window)) {
        return 1;
    }
    std::string lines;
    // 60 lines of 16 bytes use only the first 960 bytes of the window; the last line starts at
    // offset 944.
    for (int line = 0; line < 60; ++line) {
        HexLines::AppendLine(lines, line * 16, bytes.get() + line * 16, 16);
        lines += '\n';
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // DriveHex reads only "seconds" from these values.
    ChildRun::Report({{"seconds", seconds}, {"bytes", static_cast<double>(lines.size())}});
    return 0;
}

void DriveHex(const BenchOptions& options, Report& report) {
    const int64_t size = options.quick ? 64LL << 20 : 1LL << 30;
    const std::string archive = options.folder + "/hex.cfs";
    ArchiveBuilder::Block block;
    block.name = "huge.smk";
    block.generatedSize = size;
    ArchiveBuilder::Layout layout;
    if (!ArchiveBuilder().Add(block).WriteTo(archive, &layout)) {
        report.Failed("writing the hex archive");
        return;
    }
    ReportRow row;
    row.kase = "hex";
    row.size = size;
    row.baselineName = "pread 64 KiB + one screen of lines";
    ViewerScrollSamples samples;
    for (int run = 0; run < options.runs; ++run) {
        const bool korvexFirst = run % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            // The sides swap each round: in run 0 the viewer goes first, in run 1 the bare read
            // does, so neither always follows the other.
            if ((side == 0) == korvexFirst) {
                const auto v = ChildRun::Child(options, "hex", {archive});
                if (!v) {
                    report.Failed("hex view");
                    // Every way out after the archive is written removes it, as it can take 1 GiB
                    // of the folder.
                    std::filesystem::remove(archive);
                    return;
                }
                samples.Add(*v, row);
            } else {
                const auto b = ChildRun::Child(options, "hex-bare",
                                               {archive, std::to_string(layout.dataStarts[0])});
                if (!b) {
                    report.Failed("hex baseline");
                    std::filesystem::remove(archive);
                    return;
                }
                row.baseline.Add(b->at("seconds"));
            }
        }
    }
    std::filesystem::remove(archive);
    samples.Fill(row);
    row.target = "shown <= 1 s, growth <= 64 MiB, scroll repaint <= 5 ms";
    // All three limits must hold, in quick runs too; the baseline is reported beside them but does
    // not decide the result.
    row.met = row.korvex.Median() <= 1.0 && samples.Growth() <= 64.0 * 1024 * 1024 &&
              samples.SlowestMs() <= 5.0;
    report.Add(row);
}

const CaseRegistration hexCase("hex", 31, DriveHex);
// The child names must match the strings DriveHex passes to ChildRun::Child.
const ChildRegistration hexChild("hex", KorvexHex);
const ChildRegistration hexBareChild("hex-bare", BareHex);

} // namespace

} // namespace korvex::bench
