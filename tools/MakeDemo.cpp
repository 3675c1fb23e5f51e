// Writes a demo archive of every kind of block and a settings file naming it,
// so a new user sees a working program at once.
//
//   korvex_mkdemo <folder>
//
// The folder gets demo.cfs, a second small archive other.cfs, an output
// folder extracted/, and korvex.ini pointing at them.

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"

#include "settings/DefaultSettings.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using korvex::ArchiveBuilder;

// The underline has one '=' for each byte of the title, so "Credits" gets seven.
std::string TextBlock(const std::string& title, int lines) {
    std::string text = title + "\r\n" + std::string(title.size(), '=') + "\r\n";
    for (int i = 1; i <= lines; ++i) {
        // The accented letters are single bytes, not UTF-8. A hex escape runs on through every hex
        // digit after it, so take care when changing the letter behind one.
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
            // Marks two of every eleven neighbouring columns; the row and level only shift the
            // pattern. In level 1, row 0, x = 0 gives 1 and a '#', x = 1 gives 8 and a '.', and x
            // = 3 gives 22 % 11 = 0 and a '#'.
            row.push_back(((x * 7 + y * 3 + level) % 11) < 2 ? '#' : '.');
        }
        text += row + "\r\n";
    }
    return text;
}

// Gives 768 bytes, three for each of 256 entries. The shift rotates only the first byte of each
// entry: with 80, entry 200 gets 280 & 0xFF = 24.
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
        // One unsigned byte per sample, centred on 128. The swing of 100 keeps values between 28
        // and 228, so none wraps.
        bytes.push_back(static_cast<char>(128 + static_cast<int>(value * 100)));
    }
    return bytes;
}

std::array<uint8_t, 768> Colours() {
    std::array<uint8_t, 768> colours{};
    for (int i = 0; i < 256; ++i) {
        colours[3 * i] = static_cast<uint8_t>(i);
        // The mask makes this component wrap: entry 100 becomes 100, 44, 155, since 300 & 0xFF is
        // 44.
        colours[3 * i + 1] = static_cast<uint8_t>((i * 3) & 0xFF);
        colours[3 * i + 2] = static_cast<uint8_t>(255 - i);
    }
    return colours;
}

// A 64 x 48 picture of rings, in the colours above.
std::string Picture() {
    std::vector<uint8_t> indices(64 * 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Eight index steps per pixel make the rings repeat every 32 pixels. The corner at 0,
            // 0 is 40 away, and 320 & 0xFF gives index 64.
            const double distance = std::hypot(x - 32.0, y - 24.0);
            indices[static_cast<std::size_t>(y * 64 + x)] =
                static_cast<uint8_t>(static_cast<int>(distance * 8) & 0xFF);
        }
    }
    return korvex::MediaWriters::Pcx(64, 48, indices, Colours());
}

// A 40 x 30 sprite as raw palette indices, 0 outside a disc.
std::string Sprite() {
    std::string pixels(40 * 30, '\0');
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The centre 19.5, 14.5 is the exact middle of 40 x 30 pixels, and a radius under 15
            // keeps the disc inside the rows.
            if (std::hypot(x - 19.5, y - 14.5) < 14) {
                // Starting at 16 keeps every disc pixel different from the background's 0.
                pixels[static_cast<std::size_t>(y * 40 + x)] = static_cast<char>(16 + x + y);
            }
        }
    }
    return pixels;
}

// One second of a 330 Hz tone, as 22050 samples at that rate. The factor 1 - t fades it evenly, so
// halfway through the peak is 4500 instead of 9000.
std::string Speech() {
    std::vector<int16_t> samples(22050);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 22050;
        samples[i] =
            static_cast<int16_t>(9000 * std::sin(2 * 3.14159265358979 * 330 * t) * (1 - t));
    }
    return korvex::MediaWriters::Wav(22050, 1, samples);
}

// Sets only a name and a size and builds no contents here, so even a huge block costs this
// function nothing.
ArchiveBuilder::Block Generated(const std::string& name, int64_t size) {
    ArchiveBuilder::Block block;
    block.name = name;
    block.generatedSize = size;
    return block;
}

} // namespace

int main(int argc, char* argv[]) {
    // Exit code 2 means wrong usage, 1 a failed write and 0 success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // Creates the target folder along with extracted, so it must run before the writes below. The
    // error_code overload reports file system errors without throwing, and a folder that already
    // exists is not an error.
    std::filesystem::create_directories(folder / "extracted", ec);

    ArchiveBuilder demo;
    demo.Add("readme.txt", TextBlock("Korvex demo archive", 40));
    demo.Add("credits.txt", TextBlock("Credits", 12));
    demo.Add("caf\xE9 menu.txt", TextBlock("Caf\xE9 menu", 5));
    demo.Add("level1.ldf", LevelBlock(1));
    demo.Add("level2.ldf", LevelBlock(2));
    demo.Add("LEVEL3.LDF", LevelBlock(3));
    demo.Add("hero.spr", Sprite());
    demo.Add(Generated("enemy.spr", 9200));
    demo.Add(Generated("font.spr", 4100));
    demo.Add("title.pal", Palette(0));
    demo.Add("night.pal", Palette(80));
    demo.Add("vga.pal", korvex::MediaWriters::VgaPalette(Colours()));
    demo.Add("title.pcx", Picture());
    // This block holds WAV data, while the other .aud blocks start with "AUD1", so the extension
    // alone does not tell the format.
    demo.Add("speech.aud", Speech());
    demo.Add("jump.aud", Tone(6000, 880.0));
    demo.Add("MUSIC.AUD", Tone(90000, 220.0));
    demo.Add("voices.ast", Tone(3000, 440.0));
    demo.Add("intro.smk",
             korvex::SmackerWriter::Write(korvex::SmackerWriter::Sample(320, 200, 30, 22050)));
    demo.Add(Generated("ending.smk", 256 * 1024 * 1024)); // large enough to watch the progress
    demo.Add(Generated("savegame.dat", 1536));
    // A block without data, to show the smallest possible case.
    demo.Add(Generated("empty.udf", 0));

    ArchiveBuilder other;
    other.Add("other.txt", "A second archive, to show that a new load replaces the list.\r\n");
    other.Add(Generated("other.spr", 1049));

    const std::string demoPath = (folder / "demo.cfs").string();
    const std::string otherPath = (folder / "other.cfs").string();
    // If the first archive fails, the second is not tried. The settings are written only after
    // both succeed, so a new korvex.ini never names an archive that failed to write.
    if (!demo.WriteTo(demoPath) || !other.WriteTo(otherPath)) {
        std::fprintf(stderr, "cannot write the demo archives in %s\n", folder.c_str());
        return 1;
    }

    // The paths are built from the folder argument as given, so a relative argument leaves
    // relative paths in the settings.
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
