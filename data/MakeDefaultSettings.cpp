// Writes the default settings file that a system installation ships, with the
// program's own ReadINI, so the installed lines are the very ones the program
// writes at its first start in a folder of its own.
// Usage: korvex_default_settings OUTPUT
#include "settings/ReadINI.h"
#include "settings/Settings.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const std::filesystem::path output(argv[1]);
    // ReadINI writes the default file only where there is none.
    std::error_code ec;
    std::filesystem::remove(output, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", output.c_str(), ec.message().c_str());
        return 1;
    }
    korvex::Settings settings;
    const std::string folder = output.parent_path().string();
    const bool written =
        korvex::ReadINI(output.string(), folder, settings, [](const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
        });
    return written ? 0 : 1;
}
