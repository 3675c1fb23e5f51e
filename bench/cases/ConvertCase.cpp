// The convert case: korvex-cli extract --all --convert, run as a program.
//  - video_frames: one 1,000-frame 640 x 480 Smacker block (the test kit's
//    SmackerWriter) to a folder of PNG frames, beside ffmpeg -i BLOCK
//    %06d.png of the same bytes as a file of their own (which writes
//    paletted PNG files), and beside the same asked for RGB files;
//  - small_pictures: 10,000 small PCX blocks to PNG files, beside the plain
//    extract --all of the same archive (what converting adds is the PNG
//    encoding).
// Every run's output is counted before its time is kept.

#include "BenchRegistry.h"
#include "ChildRun.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <unistd.h>

#ifdef KORVEX_CLI_PATH

namespace korvex::bench {

namespace {

namespace fs = std::filesystem;

std::ptrdiff_t Count(const std::string& folder) {
    std::error_code failure;
    fs::directory_iterator entries(folder, failure);
    return failure ? -1 : std::distance(entries, fs::directory_iterator());
}

void Clear(const std::string& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ::sync();
}

// Alternating runs of the two commands into a fresh folder each; a run
// counts only when found() sees the expected files. False (reported) when
// a run failed.
bool Measure(const BenchOptions& options, Report& report, ReportRow& row,
             const std::vector<std::string>& korvex, const std::vector<std::string>& baseline,
             const std::string& output, const std::function<std::ptrdiff_t(bool korvex)>& found,
             std::ptrdiff_t expected) {
    for (int run = 0; run < options.runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const bool ours = (run + side) % 2 == 0;
            Clear(output);
            fs::create_directory(output);
            const auto took = ChildRun::Command(ours ? korvex : baseline, true);
            const std::ptrdiff_t files = took ? found(ours) : -1;
            Clear(output);
            if (!took || files != expected) {
                std::fprintf(stderr, "%s: %s run gave %td files, not %td\n", row.kase.c_str(),
                             ours ? "Korvex's" : "the baseline's", files, expected);
                report.Failed(row.kase);
                return false;
            }
            (ours ? row.korvex : row.baseline).Add(*took);
        }
    }
    return true;
}

void DriveVideo(const BenchOptions& options, Report& report) {
    const int frames = options.quick ? 200 : 1000;
    const std::string smacker = SmackerWriter::Write(SmackerWriter::Sample(640, 480, frames, 0));
    const std::string archive = options.folder + "/convert-video.cfs";
    const std::string block = options.folder + "/convert-video.smk";
    const std::string output = options.folder + "/convert-video-out";
    ArchiveBuilder builder;
    builder.Add("intro.smk", smacker);
    if (!builder.WriteTo(archive) || !WriteFile(block, smacker)) {
        report.Failed("convert video_frames: writing the archive");
        return;
    }
    // ffmpeg as it is called writes paletted PNG files, a third of the
    // bytes to compress; asked for RGB it writes what Korvex writes.
    const struct {
        const char* name;
        std::vector<std::string> options;
    } baselines[] = {
        {"ffmpeg -i BLOCK %06d.png", {}},
        {"ffmpeg -i BLOCK -pix_fmt rgb24 %06d.png", {"-pix_fmt", "rgb24"}},
    };
    for (const auto& baseline : baselines) {
        ReportRow row;
        row.kase = "convert_video_frames";
        row.size = frames;
        row.baselineName = baseline.name;
        std::vector<std::string> command = {"ffmpeg", "-v", "error", "-nostdin", "-i", block};
        command.insert(command.end(), baseline.options.begin(), baseline.options.end());
        command.push_back(output + "/%06d.png");
        const bool measured = Measure(
            options, report, row,
            {KORVEX_CLI_PATH, "extract", archive, "--all", "--convert", "-o", output}, command,
            output, [&](bool korvex) { return Count(korvex ? output + "/intro.frames" : output); },
            frames);
        if (measured) {
            row.target = "ratio <= 1.0";
            row.met = *row.Ratio() <= 1.0;
            report.Add(row);
        }
    }
    fs::remove(archive);
    fs::remove(block);
}

void DrivePictures(const BenchOptions& options, Report& report) {
    const int blocks = options.quick ? 2000 : 10000;
    std::array<uint8_t, 768> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 7 + i / 3);
    }
    ArchiveBuilder builder;
    for (int b = 0; b < blocks; ++b) {
        const int width = 24 + b % 41;
        const int height = 16 + b % 29;
        std::vector<uint8_t> indices(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // Runs of a colour, as a sprite has, that differ between blocks.
            indices[i] = static_cast<uint8_t>((i / (3 + b % 5) + static_cast<std::size_t>(b)) % 97);
        }
        char name[32];
        std::snprintf(name, sizeof name, "sprite%05d.pcx", b);
        builder.Add(name, MediaWriters::Pcx(width, height, indices, palette));
    }
    const std::string archive = options.folder + "/convert-pictures.cfs";
    const std::string output = options.folder + "/convert-pictures-out";
    if (!builder.WriteTo(archive)) {
        report.Failed("convert small_pictures: writing the archive");
        return;
    }
    ReportRow row;
    row.kase = "convert_small_pictures";
    row.size = blocks;
    row.baselineName = "korvex-cli extract --all (no conversion)";
    const bool measured = Measure(
        options, report, row,
        {KORVEX_CLI_PATH, "extract", archive, "--all", "--convert", "-o", output},
        {KORVEX_CLI_PATH, "extract", archive, "--all", "-o", output}, output,
        [&](bool) { return Count(output); }, blocks);
    if (measured) {
        row.target = "ratio <= 4";
        row.met = *row.Ratio() <= 4.0;
        report.Add(row);
    }
    fs::remove(archive);
}

const CaseRegistration convertCase("convert", 57, [](const BenchOptions& options, Report& report) {
    DriveVideo(options, report);
    DrivePictures(options, report);
});

} // namespace

} // namespace korvex::bench

#endif
