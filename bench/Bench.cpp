// Benchmarks of Korvex on synthetic archives made by the project's own
// builder, each measured beside a baseline in the same run:
//
//   korvex_bench [--quick]
//
// Directory load through the real main window (offscreen) against a bare
// walk of the same records with the same event passes; extraction of a
// 512 MiB block through the real program against a plain read/write loop with
// the same piece size; and the text view of a 16 MiB text block.
//
// Every measurement runs in a child process of its own, so peak memory is
// the measurement's alone.

#include "BatchBench.h"
#include "BenchPrompts.h"
#include "Child.h"
#include "Memory.h"

#include "ArchiveBuilder.h"
#include "TempDir.h"

#include "archive/ArchiveFile.h"
#include "ui/BlockListModel.h"
#include "ui/BlockListView.h"
#include "ui/TextView.h"
#include "ui/frmMain.h"
#include "ui/frmText.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using korvex::ArchiveBuilder;
using korvex::BlockListView;
using korvex::test::Child;
using korvex::test::ModelOf;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void Result(const std::map<std::string, double>& values) {
    std::printf("RESULT");
    for (const auto& [key, value] : values) {
        std::printf(" %s=%.9g", key.c_str(), value);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Ticks every 10 ms while an operation runs; the longest gap between ticks is
// how long the window could not answer a click.
class Responsiveness {
public:
    Responsiveness() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void Start() {
        last_ = Clock::now();
        longest_ = {};
        timer_.start();
    }
    double LongestGapMs() {
        timer_.stop();
        longest_ = std::max(longest_, Clock::now() - last_);
        return Seconds(longest_) * 1000.0;
    }

private:
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration longest_{};
};

struct Window {
    explicit Window(const std::string& archive, int32_t bufferSize = 2048) {
        settings.ArchivePaths = {archive};
        settings.OutputDir = "/tmp";
        settings.BufferSize = bufferSize;
        window = std::make_unique<korvex::frmMain>(settings, prompts);
        window->show();
        QCoreApplication::processEvents();
    }
    korvex::Settings settings;
    korvex::bench::BenchPrompts prompts;
    std::unique_ptr<korvex::frmMain> window;
};

// One small load first, so the one-time set-up of fonts and windows is not
// counted against the blocks of the measured load.
void WarmUp(Window& w) {
    korvex::test::TempDir dir;
    const std::string small = dir.File("warm-up.cfs");
    ArchiveBuilder builder;
    for (int i = 0; i < 200; ++i) { // every percentage, so every digit is drawn once
        builder.Add("warm" + std::to_string(i) + ".txt", "w");
    }
    if (builder.WriteTo(small)) {
        const std::string path = w.settings.ArchivePaths.front();
        Child<QComboBox>(*w.window, "cbbPath")->setItemData(0, QByteArray::fromStdString(small));
        Child<QPushButton>(*w.window, "cmdGo")->click();
        Child<QComboBox>(*w.window, "cbbPath")->setItemData(0, QByteArray::fromStdString(path));
    }
    // Let the repaints and timers of the warm-up run out.
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(200)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The measured load, as a function of its own so a profiler can be told to
// count only inside it (valgrind --toggle-collect='*MeasuredLoad*').
[[gnu::noinline]] void MeasuredLoad(Window& w) {
    Child<QPushButton>(*w.window, "cmdGo")->click();
}

int ChildLoad(const std::string& archive, int blocks) {
    Window w(archive);
    WarmUp(w);
    Responsiveness responsiveness;
    const int64_t before = korvex::bench::Memory::Resident();
    korvex::bench::Memory::ResetPeak();
    responsiveness.Start();
    const auto start = Clock::now();
    MeasuredLoad(w);
    const auto elapsed = Clock::now() - start;
    const double gap = responsiveness.LongestGapMs();
    const int64_t peak = korvex::bench::Memory::Peak();
    if (ModelOf(*w.window)->rowCount() != blocks) {
        std::fprintf(stderr, "load listed %d rows, expected %d\n", ModelOf(*w.window)->rowCount(),
                     blocks);
        return 1;
    }
    Result({{"seconds", Seconds(elapsed)},
            {"bytes_per_block", static_cast<double>(peak - before) / blocks},
            {"longest_gap_ms", gap}});
    return 0;
}

// The same steps without list or progress window: the two record reads and
// the event pass.
int ChildLoadBaseline(const std::string& archive, int blocks) {
    Window w(archive);
    WarmUp(w);
    const auto start = Clock::now();
    korvex::ArchiveFile file;
    korvex::ArchiveHeader header;
    std::string error;
    if (!file.Open(archive, error) || !file.ReadArchiveHeader(header, error)) {
        return 1;
    }
    int32_t position = korvex::ArchiveHeader::DirectoryStart;
    for (int i = 0; i < header.BlockCount; ++i) {
        korvex::DirEntry entry;
        korvex::BlockHeader block;
        if (!file.ReadDirEntry(position, entry, error) ||
            !file.ReadBlockHeader(entry.Offset, block, error)) {
            return 1;
        }
        position += entry.Length + 4;
        QCoreApplication::processEvents();
    }
    const auto elapsed = Clock::now() - start;
    if (header.BlockCount != blocks) {
        return 1;
    }
    Result({{"seconds", Seconds(elapsed)}});
    return 0;
}

int ChildExtract(const std::string& archive, int32_t piece, const std::string& output) {
    Window w(archive, piece);
    Child<QPushButton>(*w.window, "cmdGo")->click();
    Child<BlockListView>(*w.window, "lstFiles")->setCurrentIndex(ModelOf(*w.window)->index(0, 0));
    w.prompts.outputPath = QString::fromStdString(output);
    std::filesystem::remove(output);
    Responsiveness responsiveness;
    const int64_t before = korvex::bench::Memory::Resident();
    korvex::bench::Memory::ResetPeak();
    responsiveness.Start();
    const auto start = Clock::now();
    w.window->mnuExtract_Click();
    const auto elapsed = Clock::now() - start;
    const double gap = responsiveness.LongestGapMs();
    const int64_t peak = korvex::bench::Memory::Peak();
    const auto size = static_cast<double>(std::filesystem::file_size(output));
    std::filesystem::remove(output);
    Result({{"seconds", Seconds(elapsed)},
            {"bytes", size},
            {"growth", static_cast<double>(peak - before)},
            {"longest_gap_ms", gap}});
    return 0;
}

int ChildExtractBaseline(const std::string& archive, int32_t piece, int64_t start, int64_t length,
                         const std::string& output) {
    std::filesystem::remove(output);
    const int64_t before = korvex::bench::Memory::Resident();
    korvex::bench::Memory::ResetPeak();
    const auto begin = Clock::now();
    const int in = ::open(archive.c_str(), O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(static_cast<std::size_t>(piece));
    ::lseek(in, start, SEEK_SET);
    int64_t copied = 0;
    while (copied < length) {
        const auto want = static_cast<std::size_t>(std::min<int64_t>(piece, length - copied));
        const ssize_t got = ::read(in, buffer.data(), want);
        if (got <= 0 || ::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) {
            return 1;
        }
        copied += got;
    }
    ::close(out);
    ::close(in);
    const auto elapsed = Clock::now() - begin;
    const int64_t peak = korvex::bench::Memory::Peak();
    std::filesystem::remove(output);
    Result({{"seconds", Seconds(elapsed)}, {"growth", static_cast<double>(peak - before)}});
    return 0;
}

int ChildView(const std::string& archive) {
    Window w(archive);
    Child<QPushButton>(*w.window, "cmdGo")->click();
    Child<BlockListView>(*w.window, "lstFiles")->setCurrentIndex(ModelOf(*w.window)->index(0, 0));
    w.window->SetViewEnabled(true);
    const auto start = Clock::now();
    w.window->mnuView_Click();
    korvex::frmText* viewer = w.window->Viewer();
    if (viewer == nullptr) {
        return 1;
    }
    QCoreApplication::processEvents();
    viewer->repaint();
    const auto shown = Clock::now() - start;

    // Scrolling: jump through the text and page down, repainting each time.
    QScrollBar* bar = Child<korvex::TextView>(*viewer, "txtText")->verticalScrollBar();
    Clock::duration slowest{};
    Clock::duration total{};
    int steps = 0;
    for (int i = 0; i <= 40; ++i) {
        const auto stepStart = Clock::now();
        bar->setValue(static_cast<int>(static_cast<int64_t>(bar->maximum()) * i / 40));
        Child<korvex::TextView>(*viewer, "txtText")->viewport()->repaint();
        const auto step = Clock::now() - stepStart;
        slowest = std::max(slowest, step);
        total += step;
        ++steps;
    }
    for (int i = 0; i < 40; ++i) {
        const auto stepStart = Clock::now();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        Child<korvex::TextView>(*viewer, "txtText")->viewport()->repaint();
        const auto step = Clock::now() - stepStart;
        slowest = std::max(slowest, step);
        total += step;
        ++steps;
    }
    Result({{"seconds", Seconds(shown)},
            {"scroll_ms_max", Seconds(slowest) * 1000.0},
            {"scroll_ms_mean", Seconds(total) * 1000.0 / steps},
            {"characters",
             static_cast<double>(Child<korvex::TextView>(*viewer, "txtText")->Lines().Size())}});
    return 0;
}

// Runs this program again with the arguments and returns its RESULT values.
std::map<std::string, double> RunChild(const std::string& self, const std::string& arguments) {
    static const korvex::test::TempDir runtime; // Qt wants a private runtime folder
    const std::string command = "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + runtime.Path() +
                                "' '" + self + "' " + arguments;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::map<std::string, double> values;
    if (pipe == nullptr) {
        return values;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word != "RESULT") {
            continue;
        }
        while (words >> word) {
            const auto equals = word.find('=');
            values[word.substr(0, equals)] = std::stod(word.substr(equals + 1));
        }
    }
    if (::pclose(pipe) != 0) {
        std::fprintf(stderr, "benchmark step failed: %s\n", arguments.c_str());
    }
    return values;
}

ArchiveBuilder LoadArchive(int blocks) {
    ArchiveBuilder builder;
    static const char* const kinds[] = {".txt", ".spr", ".aud", ".smk", ".pal", ".ldf", ".dat"};
    for (int i = 0; i < blocks; ++i) {
        ArchiveBuilder::Block block;
        block.name = "block" + std::to_string(i) + kinds[i % 7];
        block.generatedSize = (i * 37) % 200;
        builder.Add(std::move(block));
    }
    return builder;
}

double Best(const std::string& self, const std::string& arguments, int runs,
            std::map<std::string, double>* bestValues = nullptr) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto values = RunChild(self, arguments);
        const auto it = values.find("seconds");
        if (it != values.end() && it->second < best) {
            best = it->second;
            if (bestValues != nullptr) {
                *bestValues = values;
            }
        }
    }
    return best;
}

int Driver(const std::string& self, bool quick) {
    korvex::test::TempDir dir;
    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("Korvex benchmarks (%u cores, %s)\n\n", cores, quick ? "quick" : "full");

    // Directory load.
    std::printf("Directory load, from \"Go\" to the summary entry\n");
    std::printf("%10s %14s %14s %7s %15s %14s\n", "blocks", "korvex us/blk", "baseline us/blk",
                "ratio", "memory B/block", "longest gap ms");
    std::vector<int> sizes = {1000, 10000, 100000, 1000000};
    if (quick) {
        sizes = {1000, 10000, 100000};
    }
    for (const int blocks : sizes) {
        const std::string archive = dir.File("load" + std::to_string(blocks) + ".cfs");
        if (!LoadArchive(blocks).WriteTo(archive)) {
            return 1;
        }
        const int runs = blocks >= 1000000 ? 2 : blocks >= 100000 ? 3 : 9;
        std::map<std::string, double> values;
        const std::string tail = " '" + archive + "' " + std::to_string(blocks);
        const double korvex = Best(self, "load" + tail, runs, &values);
        const double baseline = Best(self, "load-baseline" + tail, runs);
        std::printf("%10d %14.3f %14.3f %7.2f %15.0f %14.1f\n", blocks, korvex * 1e6 / blocks,
                    baseline * 1e6 / blocks, korvex / baseline, values["bytes_per_block"],
                    values["longest_gap_ms"]);
        std::fflush(stdout);
        std::filesystem::remove(archive);
    }

    // Extraction.
    const int64_t blockSize = quick ? 64LL << 20 : 512LL << 20;
    std::printf("\nExtraction of a %lld MiB block\n", static_cast<long long>(blockSize >> 20));
    std::printf("%10s %14s %14s %7s %16s %14s\n", "piece", "korvex MB/s", "baseline MB/s", "ratio",
                "memory growth KiB", "longest gap ms");
    {
        ArchiveBuilder builder;
        ArchiveBuilder::Block block;
        block.name = "movie.smk";
        block.generatedSize = blockSize;
        builder.Add(block);
        ArchiveBuilder::Layout layout;
        const std::string archive = dir.File("extract.cfs");
        if (!builder.WriteTo(archive, &layout)) {
            return 1;
        }
        const std::string output = dir.File("extracted.smk");
        for (const int32_t piece : {2048, 65536, 1048576}) {
            std::map<std::string, double> values;
            std::map<std::string, double> baselineValues;
            const double korvex = Best(
                self, "extract '" + archive + "' " + std::to_string(piece) + " '" + output + "'", 3,
                &values);
            const double baseline =
                Best(self,
                     "extract-baseline '" + archive + "' " + std::to_string(piece) + " " +
                         std::to_string(layout.dataStarts[0]) + " " + std::to_string(blockSize) +
                         " '" + output + "'",
                     3, &baselineValues);
            const double megabytes = static_cast<double>(blockSize) / 1e6;
            std::printf("%10d %14.0f %14.0f %7.2f %16.0f %14.1f\n", piece, megabytes / korvex,
                        megabytes / baseline, korvex / baseline, values["growth"] / 1024.0,
                        values["longest_gap_ms"]);
            std::fflush(stdout);
        }
        std::filesystem::remove(archive);
    }

    // Text view.
    {
        std::string text;
        int line = 0;
        while (text.size() < (16u << 20)) {
            text += "Line " + std::to_string(++line) +
                    ": the quick brown fox jumps over the lazy dog; caf\xE9 \x80 12.50\r\n";
        }
        text.resize(16u << 20);
        const std::string archive = dir.File("view.cfs");
        if (!ArchiveBuilder().Add("big.txt", text).WriteTo(archive)) {
            return 1;
        }
        std::map<std::string, double> values;
        const double shown = Best(self, "view '" + archive + "'", 2, &values);
        std::printf("\nText view of a 16 MiB text block (%d lines)\n", line);
        std::printf("  shown after %.2f s; scrolling repaints: mean %.2f ms, slowest %.2f ms\n",
                    shown, values["scroll_ms_mean"], values["scroll_ms_max"]);
    }

    return BatchBench::Run(self, dir.Path(), quick) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string self = argv[0];
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode.empty() || mode == "--quick") {
        return Driver(std::filesystem::absolute(self).string(), mode == "--quick");
    }
    if (mode == "batch") { // the batch case alone: korvex_bench batch [--quick]
        const korvex::test::TempDir dir;
        const bool quick = argc > 2 && std::string(argv[2]) == "--quick";
        return BatchBench::Run(std::filesystem::absolute(self).string(), dir.Path(), quick) ? 0 : 1;
    }
    if (mode == "batch-baseline" && argc == 4) {
        return BatchBench::Baseline(argv[2], argv[3]);
    }
    QApplication application(argc, argv);
    if (mode == "load" && argc == 4) {
        return ChildLoad(argv[2], std::atoi(argv[3]));
    }
    if (mode == "load-baseline" && argc == 4) {
        return ChildLoadBaseline(argv[2], std::atoi(argv[3]));
    }
    if (mode == "extract" && argc == 5) {
        return ChildExtract(argv[2], std::atoi(argv[3]), argv[4]);
    }
    if (mode == "extract-baseline" && argc == 7) {
        return ChildExtractBaseline(argv[2], std::atoi(argv[3]), std::atoll(argv[4]),
                                    std::atoll(argv[5]), argv[6]);
    }
    if (mode == "view" && argc == 3) {
        return ChildView(argv[2]);
    }
    std::fprintf(stderr, "usage: %s [--quick]\n", argv[0]);
    return 2;
}
