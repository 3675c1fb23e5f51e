#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// A block name or a pattern of names, matched without regard to case: `*`
// stands for any run of characters (also none), `?` for any one character,
// every other character for itself. Names and patterns are Windows-1252 bytes;
// case is folded over the code page's letters (A-Z, the accented capitals,
// and the four capitals above 0x80: Š, Œ, Ž, Ÿ).
//
// A pattern is split once into its runs between stars (empty runs between
// two stars are dropped), so matching a name costs a pass over its bytes
// with no allocation, most places failing at one table look-up; a name
// shorter than the pattern's fixed characters is turned away at once.
class NamePattern {
public:
    NamePattern() = default;
    explicit NamePattern(std::string_view pattern);

    bool Matches(std::string_view name) const;
    bool Empty() const { return text_.empty(); }
    const std::string& Text() const { return text_; }

    // The bytes, folded, that every matching name holds: the pattern's
    // characters other than `*` and `?`, each once, in pattern order.
    const std::string& RequiredBytes() const { return required_; }

    // The byte in lower case.
    static unsigned char Fold(unsigned char byte) { return FoldTable()[byte]; }
    static const std::array<unsigned char, 256>& FoldTable();
    // The other byte that folds to the same as this one (its upper case for
    // a lower-case letter), or the byte itself when there is none.
    static unsigned char OtherCase(unsigned char byte);

private:
    // A run of the pattern between stars; '?' stays in it as the wildcard.
    struct Run {
        std::string bytes; // folded
        bool hasAny;       // holds a '?'
    };

    static bool RunAt(const Run& run, const unsigned char* name);

    std::string text_;
    std::string required_;
    std::vector<Run> runs_; // the first is anchored at the start, the last at the end
    bool hasStar_ = false;
    std::size_t fixed_ = 0; // the characters every match has at least
};

} // namespace korvex
