#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// A block name or a shell pattern of names: the one matcher behind the
// window's Find and every block selection of the command line.
//
// A pattern is text (Unicode characters, as the user typed them); a name is
// the block's Windows-1252 bytes, one byte one character, matched as the
// characters they decode to. In a pattern `*` stands for any run of
// characters (also none), `?` for exactly one, `[...]` for one character of a
// class: characters and ranges of them (`a-f`, by their Unicode values), all
// but these with `!` or `^` first, `]` first in the class for itself, `-`
// first or last for itself. `\` makes the next character stand for itself (in
// a class too), a `[` without its `]` stands for itself, and so does every
// other character. A character the code page lacks matches no character of a
// name. Without regard to case, the letters of the code page match in either
// case: A-Z, the accented capitals (not × and ÷) and Š, Œ, Ž, Ÿ.
//
// A pattern is split once into its runs between stars (empty runs between
// two stars are dropped), each position a byte or a class of bytes, so
// matching a name costs a pass over its bytes with no allocation, most
// places failing at one table look-up; a name shorter than the pattern's
// fixed characters is turned away at once.
class NamePattern {
public:
    enum class Case { Sensitive, Insensitive };
    // Literal reads every character of the text for itself: the name itself.
    enum class Reading { Shell, Literal };

    // The empty pattern: only the empty name matches.
    NamePattern();
    NamePattern(std::u32string_view pattern, Case caseMode, Reading reading = Reading::Shell);
    // A pattern from the command line, UTF-8 (see DecodeUtf8).
    static NamePattern FromUtf8(std::string_view pattern, Case caseMode,
                                Reading reading = Reading::Shell);

    // Whether the name (Windows-1252 bytes) matches.
    bool Matches(std::string_view name) const;

    bool IgnoresCase() const { return ignoreCase_; }
    // True when the text holds none of `*`, `?`, `[` and `\`: read as a
    // pattern it means just its characters.
    bool IsPlainName() const { return plain_; }
    // True when no name can match (a character the code page lacks, a class
    // that holds no character).
    bool MatchesNothing() const { return never_; }

    // The bytes that every matching name holds, folded without regard to
    // case: the pattern's single characters, each once, in pattern order.
    const std::string& RequiredBytes() const { return required_; }

    // The characters of a UTF-8 text; every byte that does not belong to a
    // well-formed sequence becomes U+FFFD, which no name holds.
    static std::u32string DecodeUtf8(std::string_view utf8);

    // The other byte that folds to the same as this one (its upper case for
    // a lower-case letter), or the byte itself when there is none.
    static unsigned char OtherCase(unsigned char byte);

private:
    // 256 bits, one per byte of a name.
    struct ByteClass {
        std::array<uint64_t, 4> bits{};
        bool Has(unsigned char byte) const { return ((bits[byte >> 6] >> (byte & 63)) & 1) != 0; }
        void Add(unsigned char byte) { bits[byte >> 6] |= uint64_t{1} << (byte & 63); }
        bool Empty() const { return (bits[0] | bits[1] | bits[2] | bits[3]) == 0; }
    };

    static constexpr uint32_t ByteKind = 0;
    static constexpr uint32_t AnyKind = 1; // `?`
    static constexpr uint32_t FirstClassKind = 2;

    // A run of the pattern between stars.
    struct Run {
        std::string bytes;           // per position: the byte (folded when ignoring case)
        std::string care;            // per position: 0xFF for a byte, 0 for `?` or a class;
                                     // empty when every position is a byte
        std::vector<uint32_t> kinds; // per position: ByteKind, AnyKind or FirstClassKind plus
                                     // the class's index; empty when every one is a byte
    };

    // Reads the class whose '[' is at pattern[at] into chosen (closed under
    // case when ignoring it) and moves at to its ']'; false when no ']'
    // closes it.
    bool ReadClass(std::u32string_view pattern, std::size_t& at, ByteClass& chosen) const;
    void AddByte(Run& run, unsigned char byte);
    void AddClass(Run& run, ByteClass byteClass);
    void AddAny(Run& run);
    void EndRun(Run& run);
    bool RunAt(const Run& run, const unsigned char* name) const;
    bool ClassRunAt(const Run& run, const unsigned char* name) const;

    const unsigned char* fold_; // the identity or the case fold
    bool ignoreCase_ = false;
    bool plain_ = true;
    bool never_ = false;
    bool hasStar_ = false;
    std::size_t fixed_ = 0; // the characters every match has
    std::string required_;
    std::vector<Run> runs_; // the first is anchored at the start, the last at the end
    std::vector<ByteClass> classes_;
};

} // namespace korvex
