#pragma once

#include <string>

namespace korvex::cli {

// Messages on standard error, each on a line of its own after "korvex-cli: ".
class Diagnostics {
public:
    static void Error(const std::string& text);
};

} // namespace korvex::cli
