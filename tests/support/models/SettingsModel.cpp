/*
 * Computes from the raw bytes of a settings file the values a reader should end with, and words
 * how an actual result differs from them. Of cuts the bytes into lines and passes each to Apply,
 * which updates the running values or reports failure. Defaults are filled in after the last line,
 * so a later line can still set a value that an earlier one left empty.
 */
#include "SettingsModel.h"

#include "BufferNumberModel.h"

namespace korvex::test {

namespace {

// Applies one line; false when it makes start-up fail.
bool Apply(const std::string& line, SettingsModel::Values& values) {
    if (line.empty() || line[0] == ';') {
        return true;
    }
    std::size_t equalsSigns = 0;
    std::size_t at = 0;
    // The whole line is scanned because the number of signs decides: "path1=a=b" has two and is
    // ignored rather than split at the first.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '=') {
            ++equalsSigns;
            at = i;
        }
    }
    if (equalsSigns != 1) {
        return true;
    }
    const std::string key = line.substr(0, at);
    const std::string value = line.substr(at + 1);
    if (key == "outputdir") {
        values.outputDir = value;
    }
    if (key == "buffer") {
        const std::optional<int32_t> number = BufferNumberModel::Of(value);
        if (!number) {
            return false;
        }
        values.buffer = *number;
    }
    // Case counts and the rest of the key does not: "path", "path9" and "pathology" each add an
    // entry in file order, "Path1" adds none.
    if (key.size() >= 4 && key.compare(0, 4, "path") == 0) {
        // The 256th path fails the whole file; it is not dropped quietly.
        if (values.paths.size() == 255) {
            return false;
        }
        values.paths.push_back(value);
    }
    return true;
}

} // namespace

SettingsModel::Values SettingsModel::Of(std::string_view content,
                                        const std::string& programFolder) {
    Values values;
    std::string line;
    bool pending = false; // a line has begun that has not been applied
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\r' || c == '\n') {
            if (!Apply(line, values)) {
                // Fresh values are not ready and carry nothing of the lines applied before the
                // failure.
                return Values{};
            }
            line.clear();
            pending = false;
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        line.push_back(c);
        pending = true;
    }
    // A last line without a line end still counts. After a final line end nothing is pending.
    if (pending && !Apply(line, values)) {
        return Values{};
    }
    if (values.outputDir.empty()) {
        values.outputDir = programFolder;
    }
    // Covers a file without a buffer line as well as one that gives 0.
    if (values.buffer == 0) {
        values.buffer = 2048;
    }
    values.ready = true;
    return values;
}

SettingsModel::Values SettingsModel::AfterDefaultWrite() {
    Values values;
    values.ready = true;
    values.paths = {"d:\\data\\disk1.cfs", "d:\\data\\disk2.cfs"};
    // The drive letter is upper case here but lower case in DefaultFile, so these are not the
    // values Of gives for that file's bytes.
    values.outputDir = "C:\\";
    values.buffer = 2048;
    return values;
}

std::string SettingsModel::DefaultFile() {
    return "; Korvex v1.1\r\n; by Tavrin\r\n; July 2002\r\n\r\n[paths]\r\n"
           "path1=d:\\data\\disk1.cfs\r\npath2=d:\\data\\disk2.cfs\r\noutputdir=c:\\\r\n\r\n"
           "[memory]\r\nbuffer=2048\r\n";
}

std::string SettingsModel::Compare(const Values& expected, bool ready,
                                   const std::vector<std::string>& paths,
                                   const std::string& outputDir, int32_t buffer) {
    if (ready != expected.ready) {
        return std::string("ReadINI ") + (ready ? "succeeded" : "failed") + " where the rules " +
               (expected.ready ? "read the file" : "fail it");
    }
    // Both sides failed, which is agreement; what a failed read left in the other arguments is not
    // compared.
    if (!ready) {
        return {};
    }
    std::string differences;
    if (paths != expected.paths) {
        differences += "paths: " + std::to_string(paths.size()) + " read, " +
                       std::to_string(expected.paths.size()) + " by the rules";
        // Stops at the shorter list. If one list merely continues the other, no entry is named and
        // the two counts tell the difference.
        for (std::size_t i = 0; i < paths.size() && i < expected.paths.size(); ++i) {
            if (paths[i] != expected.paths[i]) {
                differences += ", first difference at entry " + std::to_string(i + 1);
                break;
            }
        }
        differences += "; ";
    }
    if (outputDir != expected.outputDir) {
        differences += "output folder \"" + outputDir.substr(0, 80) + "\", by the rules \"" +
                       expected.outputDir.substr(0, 80) + "\"; ";
    }
    if (buffer != expected.buffer) {
        differences += "buffer " + std::to_string(buffer) + ", by the rules " +
                       std::to_string(expected.buffer) + "; ";
    }
    return differences;
}

} // namespace korvex::test
