#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::test {

// What ReadINI must make of a settings file, worked out from the line rules
// alone, without ReadINI's code: lines end at CR LF, CR or LF; empty lines
// and lines starting with ";" are skipped; a line with exactly one "=" gives
// a key and a value as they stand; "outputdir" and "buffer" keep their last
// value, every key starting with "path" adds one of at most 255 paths; an
// empty output folder becomes the program's folder and a buffer of 0 becomes
// 2048. Buffer values are read by BufferNumberModel.
class SettingsModel {
public:
    struct Values {
        bool ready = false; // false: start-up fails with the message
        std::vector<std::string> paths;
        std::string outputDir;
        int32_t buffer = 0;
    };

    static Values Of(std::string_view content, const std::string& programFolder);
    // The settings after the default file was written, and that file's bytes.
    static Values AfterDefaultWrite();
    static std::string DefaultFile();

    // Empty when the values agree; otherwise what differs.
    static std::string Compare(const Values& expected, bool ready,
                               const std::vector<std::string>& paths, const std::string& outputDir,
                               int32_t buffer);
};

} // namespace korvex::test
