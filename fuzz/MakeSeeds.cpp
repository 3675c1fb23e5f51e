// Writes the starting corpora of the fuzz targets, made by ArchiveBuilder and
// by hand, so no archive or settings file from elsewhere is ever needed.
// Usage: korvex_fuzz_seeds <archive folder> <settings folder> [<media folder>]

#include "ArchiveSeeds.h"
#include "FileBytes.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> SettingsSeeds() {
    // Numbers at the edges of a double's range, where reading them takes the
    // most care: near the largest double and near the smallest. Each comes
    // first on its own, as the settings target also reads the whole input as
    // one value, and then as a "buffer" line.
    const std::string largeNumber = "1" + std::string(308, '0') + "e-1";
    const std::string smallNumber = "0." + std::string(322, '0') + "1";
    const std::string large = largeNumber + "\r\nbuffer=" + largeNumber + "\r\n";
    const std::string small = smallNumber + "\r\nbuffer=" + smallNumber + "\r\n";
    // Past the reader's 64 KiB chunks: 255 paths, then comments.
    std::string longFile;
    for (int i = 1; i <= 255; ++i) {
        longFile +=
            "path" + std::to_string(i) + "=d:\\data\\archive" + std::to_string(i) + ".cfs\r\n";
    }
    while (longFile.size() < 120 * 1024) {
        longFile += "; a comment line that fills the file past a read chunk\r\n";
    }
    longFile += "outputdir=e:\\out\r\nbuffer=4096\r\n";
    return {
        {"long-file", longFile},
        {"write-default", "\xF0"},
        {"dangling-link", "\xF1"},
        {"fifo", "\xF2"},
        {"folder", "\xF3"},
        {"link-to-file", "\xF4path1=x\r\nbuffer=12\r\n"},
        {"large-number", large},
        {"small-number", small},
        {"default", "; Korvex v1.1\r\n; by Tavrin\r\n; July 2002\r\n\r\n[paths]\r\n"
                    "path1=d:\\data\\disk1.cfs\r\npath2=d:\\data\\disk2.cfs\r\noutputdir=c:\\\r\n"
                    "\r\n[memory]\r\nbuffer=2048\r\n"},
        {"line-ends", "path1=a\rpath2=b\npath3=c\r\n\r\routputdir=o"},
        {"numbers", "buffer= 1 0\t2 4\nbuffer=-2.5e+1\nbuffer=1d3\nbuffer=2147483647.4\n"},
        {"out-of-range", "buffer=2147483647.5\r\n"},
        {"odd-lines",
         "path=a=b\r\n;path1=x\r\npathology=\r\n" + std::string("buffer=7\0x\r\n", 12)},
    };
}

// One block's data each, written by the test kit's media writers.
std::vector<std::pair<std::string, std::string>> MediaSeeds() {
    std::array<uint8_t, 768> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<uint8_t>(i * 7);
    }
    std::vector<uint8_t> indices(24 * 16);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<uint8_t>(i / 5);
    }
    std::vector<int16_t> samples(800);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(i * 311);
    }
    using korvex::MediaWriters;
    using korvex::SmackerWriter;
    return {
        {"smacker", SmackerWriter::Write(SmackerWriter::Sample(32, 16, 4, 8000))},
        {"pcx", MediaWriters::Pcx(24, 16, indices, colours)},
        {"wav", MediaWriters::Wav(8000, 2, samples)},
        {"riff-palette", MediaWriters::RiffPalette(colours)},
        {"jasc-palette", MediaWriters::JascPalette(colours)},
        {"vga-palette", MediaWriters::VgaPalette(colours)},
    };
}

bool WriteAll(const std::string& folder,
              const std::vector<std::pair<std::string, std::string>>& seeds) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, bytes] : seeds) {
        if (!korvex::WriteFile(folder + "/" + name, bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <archive folder> <settings folder> [<media folder>]\n",
                     argv[0]);
        return 2;
    }
    return WriteAll(argv[1], korvex::test::ArchiveSeeds()) && WriteAll(argv[2], SettingsSeeds()) &&
                   (argc == 3 || WriteAll(argv[3], MediaSeeds()))
               ? 0
               : 1;
}
