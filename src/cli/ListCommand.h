#pragma once

#include <string>

namespace korvex::cli {

// korvex-cli list ARCHIVE [--json]: the blocks as a table of number, size
// and name, or as a JSON array of objects with block, name (UTF-8),
// name_bytes (hex), size, offset (data start) and end.
class ListCommand {
public:
    static int Run(const std::string& archivePath, bool json);
};

} // namespace korvex::cli
