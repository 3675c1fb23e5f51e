#pragma once

#include <string>
#include <string_view>

namespace korvex::cli {

// A block name for a terminal: decoded from Windows-1252 to UTF-8, with every
// control character written as \xNN so that no name can move the cursor or
// break the table's line.
class DisplayName {
public:
    static std::string Of(std::string_view cutName);
};

} // namespace korvex::cli
