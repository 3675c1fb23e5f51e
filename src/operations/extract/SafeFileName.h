#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// A plain file name for a block, made from its cut name so that it can only
// name a file inside the folder it is written to: the one rule for the
// batch's files and the save dialog's preset name alike.
//
// The name's bytes are decoded from Windows-1252 to UTF-8. A path separator
// ('/', and '\\' too: it separates folders where the archives come from, and a
// name such as "a\b" must not turn into a folder or into a name that only
// looks like one) and every control character (C0, DEL and C1) become '_'.
// When what is left is empty, "." or "..", the block number in decimal
// stands in for the name.
class SafeFileName {
public:
    static constexpr char Replacement = '_';

    static std::string Make(std::string_view cutName, int32_t blockNumber);
    // The same rule for a name already decoded to UTF-8 (as the block list
    // shows it): Make(cut, n) == FromText(Cp1252ToUtf8(cut), n).
    static std::string FromText(std::string_view utf8Name, int32_t blockNumber);
};

} // namespace korvex
