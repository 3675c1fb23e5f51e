// Writes a demo archive of every kind of block and a settings file naming it,
// so a new user sees a working program at once.
//
//   korvex_mkdemo <folder>
//
// The folder gets demo.cfs, a second small archive other.cfs, an output
// folder extracted/, and korvex.ini pointing at them.

#include "ArchiveBuilder.h"
#include "FileBytes.h"

#include "settings/DefaultSettings.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using korvex::ArchiveBuilder;

// The underline is as long as the title in bytes. Accented letters are single Windows-1252 bytes
// here, so it also matches the title as displayed.
std::string TextBlock(const std::string& title, int lines) {
    std::string text = title + "\r\n" + std::string(title.size(), '=') + "\r\n";
    for (int i = 1; i <= lines; ++i) {
        text += "Line " + std::to_string(i) +
                ": the quick brown fox jumps over the lazy dog, caf\xE9 na\xEFve \x80 5.\r\n";
    }
    return text;
}

std::string LevelBlock(int level) {
    std::string text =
        "[level]\r\nname=Level " + std::to_string(level) + "\r\nwidth=64\r\nheight=48\r\n";
    text += "[map]\r\n";
    for (int y = 0; y < 12; ++y) {
        std::string row;
        for (int x = 0; x < 40; ++x) {
            // Marks two of every eleven columns, and the level number shifts the pattern so that
            // each level looks different. In level 1, row 0, x = 0 gives 1 and a '#', while x = 1
            // gives 8 and a '.'.
            row.push_back(((x * 7 + y * 3 + level) % 11) < 2 ? '#' : '.');
        }
        text += row + "\r\n";
    }
    return text;
}

// Yields 256 groups of three bytes, 768 in all. The masks make the values wrap: with a shift of
// 80, entry 176 starts again at 0.
std::string Palette(int shift) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>((i + shift) & 0xFF));
        bytes.push_back(static_cast<char>((i * 2) & 0xFF));
        bytes.push_back(static_cast<char>(255 - i));
    }
    return bytes;
}

std::string Tone(int samples, double frequency) {
    std::string bytes = "AUD1";
    for (int i = 0; i < samples; ++i) {
        const double value = std::sin(i * frequency * 2.0 * 3.14159265358979 / 22050.0);
        // The wave swings by at most 100 around 128, so samples stay within 28 to 228 and fit an
        // unsigned byte.
        bytes.push_back(static_cast<char>(128 + static_cast<int>(value * 100)));
    }
    return bytes;
}

// Sets just a name and a size, without building the contents here, so the block of 256 MiB needs
// no string of that length.
ArchiveBuilder::Block Generated(const std::string& name, int64_t size) {
    ArchiveBuilder::Block block;
    block.name = name;
    block.generatedSize = size;
    return block;
}

} // namespace

// Returns 2 for wrong arguments, 1 when a file cannot be written and 0 on success.
int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // Creates the parent folder along with the subfolder, so it must come before the archives are
    // written. Passing ec keeps a failure from throwing.
    std::filesystem::create_directories(folder / "extracted", ec);

    ArchiveBuilder demo;
    demo.Add("readme.txt", TextBlock("Korvex demo archive", 40));
    demo.Add("credits.txt", TextBlock("Credits", 12));
    demo.Add("caf\xE9 menu.txt", TextBlock("Caf\xE9 menu", 5));
    demo.Add("level1.ldf", LevelBlock(1));
    demo.Add("level2.ldf", LevelBlock(2));
    demo.Add("LEVEL3.LDF", LevelBlock(3));
    demo.Add(Generated("hero.spr", 18000));
    demo.Add(Generated("enemy.spr", 9200));
    demo.Add(Generated("font.spr", 4100));
    demo.Add("title.pal", Palette(0));
    demo.Add("night.pal", Palette(80));
    demo.Add("jump.aud", Tone(6000, 880.0));
    demo.Add("MUSIC.AUD", Tone(90000, 220.0));
    demo.Add("voices.ast", Tone(3000, 440.0));
    demo.Add(Generated("intro.smk", 2500000));
    demo.Add(Generated("ending.smk", 256 * 1024 * 1024)); // large enough to watch the progress
    demo.Add(Generated("savegame.dat", 1536));
    // A size of zero gives the list a block without contents.
    demo.Add(Generated("empty.udf", 0));

    ArchiveBuilder other;
    other.Add("other.txt", "A second archive, to show that a new load replaces the list.\r\n");
    other.Add(Generated("other.spr", 1049));

    const std::string demoPath = (folder / "demo.cfs").string();
    const std::string otherPath = (folder / "other.cfs").string();
    // If the first archive fails, the second is not attempted.
    if (!demo.WriteTo(demoPath) || !other.WriteTo(otherPath)) {
        std::fprintf(stderr, "cannot write the demo archives in %s\n", folder.c_str());
        return 1;
    }

    // Written after both archives, so the settings file never names one whose writing failed.
    const std::string settings =
        "; Korvex demo settings\r\n"
        "[paths]\r\n"
        "path1=" +
        demoPath + "\r\npath2=" + otherPath + "\r\noutputdir=" + (folder / "extracted").string() +
        "\r\n[memory]\r\nbuffer=" + std::to_string(korvex::DefaultSettings::BufferSize) + "\r\n";
    if (!korvex::WriteFile((folder / "korvex.ini").string(), settings)) {
        std::fprintf(stderr, "cannot write %s\n", (folder / "korvex.ini").c_str());
        return 1;
    }
    std::printf("demo archive: %s\n", demoPath.c_str());
    return 0;
}
