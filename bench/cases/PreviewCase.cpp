// The preview window on the offscreen platform, over videos the test kit's
// SmackerWriter makes:
// - preview_first_frame: from "Preview block..." on a 640 x 480 Smacker
//   video to its first frame painted, beside the bare decode of that frame
//   by the media room (open the demuxer and the decoder, one frame);
// - preview_playback: 1,000 frames at 640 x 480 and 30 frames a second
//   played, each frame's lateness against the file's own timing (frame n is
//   due n / 30 s after the first was shown); the baseline is that timing,
//   the video's length;
// - preview_arrowing: Down through 1,000 rows of pictures, palettes,
//   sounds, small videos and unknown data with the preview open, the time
//   from each key to that row's content on the view, and the gaps of a 10 ms
//   timer meanwhile (the list's responsiveness); the baseline is the bare
//   identification of each block's bytes (MediaIdentity).

#include "BenchRegistry.h"
#include "BenchWindow.h"
#include "ChildRun.h"
#include "GapPool.h"
#include "PaintWatch.h"
#include "Responsiveness.h"

#include "ArchiveBuilder.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"

#include "format/ArchiveFile.h"
#include "format/BlockTables.h"
#include "media/BlockBytes.h"
#include "media/decode/VideoDecoder.h"
#include "media/identify/MediaIdentity.h"
#include "operations/load/QuietLoad.h"
#include "ui/list/BlockListView.h"
#include "ui/preview/PictureView.h"
#include "ui/preview/frmPreview.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <random>

namespace korvex::bench {

namespace {

// Each of the three cases pairs a driver with a child function. The driver writes an archive,
// starts the child once per run through ChildRun::Child under a registered name, and gathers the
// returned values into one ReportRow. The child opens the archive in a BenchWindow, drives the
// preview through Until, which keeps Qt's events running, and hands its numbers back with
// ChildRun::Report. A child that returns 1 ends its whole case as failed, with no row added. Times
// travel in seconds and timer gaps in milliseconds, so the targets at the end of each driver mix
// both units.
constexpr int Width = 640;
constexpr int Height = 480;
// Used for the frame time written into the video and for the playback time limit. Lateness is
// measured against the FrameRate of the opened video instead, since whole milliseconds make that
// differ slightly from 30.
constexpr int FramesPerSecond = 30;

std::string Video(int frames) {
    SmackerWriter::Video video = SmackerWriter::Sample(Width, Height, frames, 0);
    // Whole milliseconds: 33 a frame, 30.3 frames a second.
    video.MillisecondsPerFrame = 1000 / FramesPerSecond;
    return SmackerWriter::Write(video);
}

// Runs events until done() or the time is up; false on time-out.
bool Until(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The bare decode of the first frame: what any program must do at least.
double BareFirstFrame(const std::string& archive) {
    QElapsedTimer clock;
    clock.start();
    BlockTables tables;
    QuietLoad(archive, tables);
    ArchiveFile file;
    FileError error;
    if (!file.Open(tables.ArchivePath.empty() ? archive : tables.ArchivePath, error)) {
        return -1;
    }
    media::BlockBytes bytes;
    std::unique_ptr<media::VideoDecoder> decoder;
    media::VideoFrame frame;
    // The order matters: Of fills the bytes that Open reads, and Open makes the decoder that Next
    // is called on; the first failure stops the chain. Blocks are numbered from 1, so this is the
    // video that DriveFirstFrame adds first.
    if (!media::BlockBytes::Of(file, tables, 1, bytes).IsDone() ||
        !media::VideoDecoder::Open(bytes, media::MediaFormat::Smacker, decoder).IsDone() ||
        !decoder->Next(frame).IsDone()) {
        return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// The second argument tells whether the bare decode runs before the window or after it.
// DriveFirstFrame alternates it from run to run, so that neither side always finds the file
// already read by the other.
int FirstFrameChild(const std::vector<std::string>& arguments) {
    const std::string& archive = arguments.at(0);
    const bool bareFirst = arguments.at(1) == "1";
    Values out;
    if (bareFirst) {
        out["bare"] = BareFirstFrame(archive);
    }
    BenchWindow w(archive);
    w.WarmUp();
    w.Go();
    w.Select(0);
    // Started after the selection and before the menu click, so creating the preview window is
    // part of the measured time.
    QElapsedTimer clock;
    clock.start();
    w.Window().mnuPreview_Click();
    frmPreview* preview = w.Window().Previewer();
    if (preview == nullptr) {
        std::fprintf(stderr, "no preview window\n");
        return 1;
    }
    PaintWatch painted(*preview->pictureView);
    bool shown = false;
    // A paint seen before the content arrived may be of an empty view, so the watch is reset here
    // and only a later paint ends the wait. This relies on ContentShown coming out of the events
    // that Until runs, after this connection is made.
    QObject::connect(preview, &frmPreview::ContentShown, [&] {
        shown = true;
        painted.Reset();
    });
    if (!Until([&] { return shown && painted.Painted(); }, 60000)) {
        std::fprintf(stderr, "the first frame was not painted\n");
        return 1;
    }
    out["korvex"] = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!bareFirst) {
        out["bare"] = BareFirstFrame(archive);
    }
    // With the bare decode first, its failure is noticed only here, after the window has been
    // measured; either order passes through this one check.
    if (out["bare"] < 0) {
        std::fprintf(stderr, "the bare decode failed\n");
        return 1;
    }
    ChildRun::Report(out);
    return 0;
}

void DriveFirstFrame(const BenchOptions& options, Report& report) {
    const std::string archive = options.folder + "/preview_first.cfs";
    ArchiveBuilder builder;
    // The video must come first: the child selects row 0 and the bare decode takes block 1.
    builder.Add("intro.smk", Video(60)).Add("notes.txt", "a few words");
    if (!builder.WriteTo(archive)) {
        report.Failed("writing the video archive");
        return;
    }
    ReportRow row;
    row.kase = "preview_first_frame";
    row.size = Width * Height;
    row.baselineName = "bare open and decode of frame 1";
    for (int run = 0; run < options.runs; ++run) {
        // Even runs pass "0", window first, and odd runs pass "1", bare decode first.
        const auto v =
            ChildRun::Child(options, "preview-first", {archive, run % 2 == 0 ? "0" : "1"});
        if (!v) {
            std::filesystem::remove(archive);
            report.Failed("preview first frame");
            return;
        }
        row.korvex.Add(v->at("korvex"));
        row.baseline.Add(v->at("bare"));
    }
    std::filesystem::remove(archive);
    row.target = "first frame painted <= 100 ms";
    // Judged on the median of the runs, in seconds, so a single slow run does not miss the target.
    row.met = row.korvex.Median() <= 0.1;
    report.Add(row);
}

// Waits until frame 0 stands on the view before playing, so opening the video is not counted as
// lateness. Fails if playing ends on any frame but the last.
int PlaybackChild(const std::vector<std::string>& arguments) {
    const std::string& archive = arguments.at(0);
    const int frames = std::stoi(arguments.at(1));
    BenchWindow w(archive);
    w.WarmUp();
    w.Go();
    w.Select(0);
    w.Window().mnuPreview_Click();
    frmPreview* preview = w.Window().Previewer();
    if (preview == nullptr ||
        !Until([&] { return preview->Content() != nullptr && preview->FrameShown() == 0; },
               60000)) {
        std::fprintf(stderr, "the video did not open\n");
        return 1;
    }
    const double period = 1.0 / preview->Content()->Video.FrameRate;
    QElapsedTimer clock;
    const double firstAt = 0;
    double worst = 0;
    double lastAt = 0;
    int shown = 0;
    qint64 last = 0;
    // Frame 0 is on the view; frame n is due n periods after Play.
    QObject::connect(preview, &frmPreview::FrameShownChanged, [&](qint64 number) {
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        // Positive means late. With a period of 33 ms, frame 30 is due at 0.99 s; shown at 1.00 s
        // it is 10 ms late. An early frame gives a negative value and leaves worst as it is, since
        // that starts at 0.
        worst = std::max(worst, now - (firstAt + static_cast<double>(number) * period));
        lastAt = now;
        last = number;
        ++shown;
    });
    Responsiveness gaps;
    gaps.Start();
    // Must run before SetPlaying, as the handler above reads this clock and could be called from
    // within that call.
    clock.start();
    preview->SetPlaying(true);
    // The limit is three times the nominal length plus 10 s: for 1,000 frames 33,333 * 3 + 10,000
    // = 109,999 ms. The wait also ends when playing stops early, which is why the last frame
    // number is checked again below.
    const bool ended = Until([&] { return last >= frames - 1 || !preview->IsPlaying(); },
                             frames * 1000 / FramesPerSecond * 3 + 10000);
    Values out;
    // Read as soon as the wait ends, so that the gaps cover the playing and not the work after it.
    out["longest_gap_ms"] = gaps.LongestGapMs();
    gaps.AddTo(out);
    if (!ended || last != frames - 1) {
        std::fprintf(stderr, "playing stopped at frame %lld\n", static_cast<long long>(last));
        return 1;
    }
    out["played"] = lastAt - firstAt;
    // The last frame is number frames - 1, so 1,000 frames at 33 ms are due to end at 999 * 0.033
    // = 32.967 s.
    out["due"] = static_cast<double>(frames - 1) * period;
    out["worst_late"] = worst;
    out["period"] = period;
    out["shown"] = shown;
    ChildRun::Report(out);
    return 0;
}

void DrivePlayback(const BenchOptions& options, Report& report) {
    const int frames = options.quick ? 200 : 1000;
    const std::string archive = options.folder + "/preview_play.cfs";
    ArchiveBuilder builder;
    builder.Add("intro.smk", Video(frames));
    if (!builder.WriteTo(archive)) {
        report.Failed("writing the video archive");
        return;
    }
    ReportRow row;
    row.kase = "preview_playback";
    row.size = frames;
    row.baselineName = "the file's own timing";
    double worst = 0;
    double period = 0;
    // Starts one above the frames - 1 that a full run reports, so a run's own count replaces it.
    double fewest = frames;
    double longestGap = 0;
    GapPool pool;
    for (int run = 0; run < options.runs; ++run) {
        const auto v = ChildRun::Child(options, "preview-play", {archive, std::to_string(frames)});
        if (!v) {
            std::filesystem::remove(archive);
            report.Failed("preview playback");
            return;
        }
        row.korvex.Add(v->at("played"));
        row.baseline.Add(v->at("due"));
        worst = std::max(worst, v->at("worst_late"));
        period = v->at("period");
        fewest = std::min(fewest, v->at("shown"));
        longestGap = std::max(longestGap, v->at("longest_gap_ms"));
        pool.Add(*v);
    }
    row.gapP99Ms = pool.Percentile99();
    std::filesystem::remove(archive);
    row.extra["worst_late_ms"] = worst * 1000;
    row.extra["frame_period_ms"] = period * 1000;
    row.extra["fewest_frames_shown_after_the_first"] = fewest;
    row.longestGapMs = longestGap;
    row.target = "no frame later than one frame period, every frame shown";
    // Both values are the worst over all runs, so one late or skipped frame in one run misses the
    // target.
    row.met = worst <= period && fewest == frames - 1;
    report.Add(row);
}

// 1,000 blocks of the kinds the preview shows, in turn.
void AddMixedBlocks(ArchiveBuilder& builder, int rows) {
    // The fixed seed gives the same unknown data each time, which keeps runs comparable.
    std::mt19937 random(7);
    std::array<uint8_t, 768> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // The cast wraps at 256, so the 768 bytes repeat the same 256 values three times.
        colours[i] = static_cast<uint8_t>(i * 3);
    }
    std::vector<uint8_t> indices(160 * 120);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<uint8_t>(i * 7);
    }
    const std::string pcx = MediaWriters::Pcx(160, 120, indices, colours);
    const std::string palette = MediaWriters::VgaPalette(colours);
    std::vector<int16_t> samples(22050);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A ramp of 50 samples from -15000 to 14400. The sum is done in unsigned size_t and wraps
        // for the first 25 steps; the cast to int16_t brings the negative values back.
        samples[i] = static_cast<int16_t>((i % 50) * 600 - 15000);
    }
    const std::string wav = MediaWriters::Wav(22050, 1, samples);
    const std::string smacker = SmackerWriter::Write(SmackerWriter::Sample(160, 120, 10, 0));
    for (int i = 0; i < rows; ++i) {
        std::string data;
        std::string name = "block" + std::to_string(i);
        // Neighbouring rows always differ in kind, so each key press makes the preview change
        // kind. 1,000 rows hold 200 blocks of each.
        switch (i % 5) {
        case 0:
            data = pcx;
            name += ".pcx";
            break;
        case 1:
            data = palette;
            name += ".pal";
            break;
        case 2:
            data = wav;
            name += ".wav";
            break;
        case 3:
            data = smacker;
            name += ".smk";
            break;
        default:
            // The length grows with the row, from 4,100 bytes at row 4 to 5,095 at row 999, so no
            // two of these blocks are equally long.
            data.resize(4096 + i);
            for (char& c : data) {
                c = static_cast<char>(random());
            }
            name += ".spr";
            break;
        }
        builder.Add(name, data);
    }
}

int ArrowingChild(const std::vector<std::string>& arguments) {
    const std::string& archive = arguments.at(0);
    const int rows = std::stoi(arguments.at(1));
    // The baseline first: the bare identification of every block.
    double bare = 0;
    {
        QElapsedTimer clock;
        clock.start();
        BlockTables tables;
        QuietLoad(archive, tables);
        ArchiveFile file;
        FileError error;
        if (!file.Open(tables.ArchivePath.empty() ? archive : tables.ArchivePath, error)) {
            return 1;
        }
        for (int32_t block = 1; block <= rows; ++block) {
            media::BlockBytes bytes;
            if (media::BlockBytes::Of(file, tables, block, bytes).IsDone()) {
                media::MediaIdentity::Of(bytes, tables.NameOf(block));
            }
        }
        // The mean for one block, with the loading of the tables spread over all rows. A block
        // whose bytes could not be had still counts in the divisor.
        bare = static_cast<double>(clock.nsecsElapsed()) / 1e9 / rows;
    }
    BenchWindow w(archive);
    w.WarmUp();
    w.Go();
    w.Select(0);
    w.Window().mnuPreview_Click();
    frmPreview* preview = w.Window().Previewer();
    auto* list = w.Window().findChild<QAbstractItemView*>(QStringLiteral("lstFiles"));
    if (preview == nullptr || list == nullptr ||
        !Until([&] { return preview->Content() != nullptr; }, 60000)) {
        std::fprintf(stderr, "the preview did not open\n");
        return 1;
    }
    int shownCount = 0;
    // Either signal counts as an answer to a key, but the wait below also asks for content, so a
    // failure that leaves none does not end it.
    QObject::connect(preview, &frmPreview::ContentShown, [&] { ++shownCount; });
    QObject::connect(preview, &frmPreview::PreviewFailed, [&] { ++shownCount; });
    std::vector<double> each;
    Responsiveness gaps;
    gaps.Start();
    for (int row = 1; row < rows; ++row) {
        // Taken before the key is sent: sendEvent delivers at once, so the answer may already come
        // inside that call.
        const int before = shownCount;
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
        QCoreApplication::sendEvent(list, &release);
        if (!Until([&] { return shownCount > before && preview->Content() != nullptr; }, 10000)) {
            std::fprintf(stderr, "row %d was not previewed\n", row);
            return 1;
        }
        each.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    Values out;
    out["longest_gap_ms"] = gaps.LongestGapMs();
    gaps.AddTo(out);
    std::sort(each.begin(), each.end());
    // Needs at least two rows, as row 0 is shown before the loop and gives no time. 1,000 rows
    // give 999 times, and index 499 is the middle one.
    out["median"] = each[each.size() / 2];
    out["slowest"] = each.back();
    out["bare"] = bare;
    ChildRun::Report(out);
    return 0;
}

void DriveArrowing(const BenchOptions& options, Report& report) {
    const int rows = options.quick ? 200 : 1000;
    const std::string archive = options.folder + "/preview_rows.cfs";
    ArchiveBuilder builder;
    AddMixedBlocks(builder, rows);
    if (!builder.WriteTo(archive)) {
        report.Failed("writing the archive of previews");
        return;
    }
    ReportRow row;
    row.kase = "preview_arrowing";
    row.size = rows;
    row.baselineName = "bare identification of a block";
    double slowest = 0;
    double longestGap = 0;
    GapPool pool;
    for (int run = 0; run < options.runs; ++run) {
        const auto v = ChildRun::Child(options, "preview-rows", {archive, std::to_string(rows)});
        if (!v) {
            std::filesystem::remove(archive);
            report.Failed("preview arrowing");
            return;
        }
        // The row shows each run's median, while the target below is judged on the slowest single
        // row of all runs.
        row.korvex.Add(v->at("median"));
        row.baseline.Add(v->at("bare"));
        slowest = std::max(slowest, v->at("slowest"));
        longestGap = std::max(longestGap, v->at("longest_gap_ms"));
        pool.Add(*v);
    }
    row.gapP99Ms = pool.Percentile99();
    std::filesystem::remove(archive);
    row.extra["slowest_row_ms"] = slowest * 1000;
    row.longestGapMs = longestGap;
    row.target = "each row's preview <= 50 ms, timer gaps <= 15 ms";
    // The slowest row is in seconds, the gap in milliseconds.
    row.met = slowest <= 0.05 && longestGap <= 15;
    report.Add(row);
}

// These objects register through their constructors at start-up. Each child name must match the
// string its driver passes to ChildRun::Child.
const CaseRegistration firstFrameCase("preview_first_frame", 80, DriveFirstFrame);
const ChildRegistration firstFrameChild("preview-first", FirstFrameChild);
const CaseRegistration playbackCase("preview_playback", 81, DrivePlayback);
const ChildRegistration playbackChild("preview-play", PlaybackChild);
const CaseRegistration arrowingCase("preview_arrowing", 82, DriveArrowing);
const ChildRegistration arrowingChild("preview-rows", ArrowingChild);

} // namespace

} // namespace korvex::bench
