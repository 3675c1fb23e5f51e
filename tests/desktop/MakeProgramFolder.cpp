// Writes what the desktop tests of the real program need beside a copy of
// the program: an archive and a korvex.ini naming it.
//
//   korvex_desktop_folder <folder> [filler blocks]
//
// The archive holds a text block (row 1), a large block that takes seconds to
// extract in the 64-byte pieces the settings ask for (row 2), and many
// one-byte blocks after them (150,000 unless told), so that a load lasts
// long enough for the window manager to activate the progress window.

#include "ArchiveBuilder.h"
#include "FileBytes.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [filler blocks]\n", argv[0]);
        return 2;
    }
    const int filler = argc == 3 ? std::stoi(argv[2]) : 150000;
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder / "out", ec);

    std::string text;
    for (int i = 1; i <= 200; ++i) {
        text += "Line " + std::to_string(i) +
                " of the notes, long enough to need a scroll bar "
                "to the right of the window.\r\n";
    }
    korvex::ArchiveBuilder builder;
    builder.Add("notes.txt", text);
    korvex::ArchiveBuilder::Block big;
    big.name = "ending.smk";
    big.generatedSize = 48 * 1024 * 1024;
    builder.Add(big);
    for (int i = 1; i <= filler; ++i) {
        builder.Add("filler" + std::to_string(i) + ".dat", "f");
    }
    const std::string archive = (folder / "desktop.cfs").string();
    if (!builder.WriteTo(archive)) {
        std::fprintf(stderr, "cannot write %s\n", archive.c_str());
        return 1;
    }
    const std::string settings =
        "path1=" + archive + "\r\noutputdir=" + (folder / "out").string() + "\r\nbuffer=64\r\n";
    if (!korvex::WriteFile((folder / "korvex.ini").string(), settings)) {
        std::fprintf(stderr, "cannot write the settings in %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
