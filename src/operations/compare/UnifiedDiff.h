#pragma once

#include <string>
#include <string_view>

namespace korvex {

// The differences of two texts line by line as `diff -u` prints them: the
// two labels on "---" and "+++" lines, then hunks of three lines of context
// ("@@ -1,4 +1,5 @@"), and "\ No newline at end of file" after a last line
// without one. The lines are found by Myers' shortest edit script; past
// MaxEdits edits the rest of the texts between their common start and end
// is shown as one replacement, so a huge text of all new lines takes no
// quadratic memory. Empty when the texts are the same.
class UnifiedDiff {
public:
    static constexpr int MaxEdits = 4000;
    static constexpr int ContextLines = 3;

    static std::string Of(std::string_view oldText, std::string_view newText,
                          const std::string& oldLabel, const std::string& newLabel);
};

} // namespace korvex
