/*
 * Turns pattern text into runs of byte positions and tests names of single-byte characters against
 * them. The constructor sends each character through AddByte, AddAny or AddClass into the current
 * run, and EndRun closes that run at a star. Matches then pins the first and last runs to the
 * name's ends and searches for the others from left to right. Both sides go through the table
 * fold_ points to, so one comparison serves both case modes. The tables are built at compile time
 * and outlive the patterns, which may therefore share them.
 */
#include "operations/inspect/NamePattern.h"

#include "format/Cp1252.h"

namespace korvex {

namespace {

// Maps each capital to its small letter and leaves other bytes alone. The accented capitals lie
// 0x20 below their small forms, so 0xC4 becomes 0xE4; 0xD7 is skipped because it is the
// multiplication sign.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        int folded = byte;
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
            folded = byte + 0x20;
        } else if (byte == 0x8A || byte == 0x8C || byte == 0x8E) {
            folded = byte + 0x10; // Š Œ Ž to š œ ž
        } else if (byte == 0x9F) {
            folded = 0xFF; // Ÿ to ÿ
        }
        table[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(folded);
    }
    return table;
}

constexpr std::array<unsigned char, 256> MakeIdentityTable() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(byte);
    }
    return table;
}

constexpr std::array<unsigned char, 256> Folded = MakeFoldTable();
constexpr std::array<unsigned char, 256> Identity = MakeIdentityTable();

// Every byte paired with the other one of its fold, or with itself: no
// folded value has more than two bytes folding to it.
constexpr std::array<unsigned char, 256> MakeOtherCaseTable() {
    std::array<unsigned char, 256> table = MakeIdentityTable();
    for (int byte = 0; byte < 256; ++byte) {
        const unsigned char folded = Folded[static_cast<std::size_t>(byte)];
        // Only capitals differ from their fold, and each one writes both directions: for 0x41,
        // entry 0x61 gets 0x41 and entry 0x41 gets 0x61.
        if (folded != byte) {
            table[folded] = static_cast<unsigned char>(byte);
            table[static_cast<std::size_t>(byte)] = folded;
        }
    }
    return table;
}

constexpr std::array<unsigned char, 256> OtherCases = MakeOtherCaseTable();

// The byte of a character in the code page; false when it has none.
bool ByteOf(char32_t c, unsigned char& byte) {
    // In these ranges the byte equals the code point. Only 0x80 to 0x9F need the search through
    // the table below.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<unsigned char>(c);
        return true;
    }
    for (int candidate = 0x80; candidate < 0xA0; ++candidate) {
        if (Cp1252ToUnicode[static_cast<std::size_t>(candidate)] == c) {
            byte = static_cast<unsigned char>(candidate);
            return true;
        }
    }
    return false;
}

constexpr char32_t Replacement = 0xFFFD;

} // namespace

unsigned char NamePattern::OtherCase(unsigned char byte) {
    return OtherCases[byte];
}

std::u32string NamePattern::DecodeUtf8(std::string_view utf8) {
    std::u32string text;
    text.reserve(utf8.size());
    const std::size_t size = utf8.size();
    for (std::size_t i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            text.push_back(lead);
            ++i;
            continue;
        }
        // Leads outside these three ranges, such as a stray continuation byte or 0xC0, leave
        // length at 0 and are rejected below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            least = 0x10000;
        }
        // The length is checked against the end of the text first, so the loop never reads past
        // it.
        bool wellFormed = length != 0 && i + length <= size;
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            wellFormed = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (wellFormed && c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) {
            text.push_back(c);
            i += length;
        } else {
            // Only one byte is skipped, so decoding resumes at the very next one. The bytes E2 82
            // 41 give two replacements and then "A".
            text.push_back(Replacement);
            ++i;
        }
    }
    return text;
}

// One empty run is needed because Matches takes runs_.front() without asking. With fixed_ at 0,
// only a name of size 0 passes.
NamePattern::NamePattern() : fold_(Identity.data()) {
    runs_.emplace_back();
}

NamePattern NamePattern::FromUtf8(std::string_view pattern, Case caseMode, Reading reading) {
    return NamePattern(DecodeUtf8(pattern), caseMode, reading);
}

NamePattern::NamePattern(std::u32string_view pattern, Case caseMode, Reading reading)
    : fold_(caseMode == Case::Insensitive ? Folded.data() : Identity.data()),
      ignoreCase_(caseMode == Case::Insensitive) {
    // This looks at the text alone, before the reading is considered, so a literal "a*b" is not
    // plain either.
    for (const char32_t c : pattern) {
        if (c == U'*' || c == U'?' || c == U'[' || c == U'\\') {
            plain_ = false;
        }
    }
    const bool shell = reading == Reading::Shell;
    const std::size_t size = pattern.size();
    Run run;
    // One character for itself: its byte, or a class that holds nothing.
    const auto literal = [&](char32_t c) {
        unsigned char byte = 0;
        if (ByteOf(c, byte)) {
            AddByte(run, byte);
        } else {
            // The empty class sets never_, so a character outside the code page makes the whole
            // pattern unmatchable instead of being dropped.
            AddClass(run, ByteClass{});
        }
    };
    for (std::size_t i = 0; i < size; ++i) {
        const char32_t c = pattern[i];
        if (!shell) {
            literal(c);
            continue;
        }
        if (c == U'*') {
            hasStar_ = true;
            EndRun(run);
            continue;
        }
        if (c == U'?') {
            AddAny(run);
            continue;
        }
        if (c == U'\\') {
            // A backslash at the end stands for itself.
            literal(i + 1 < size ? pattern[++i] : c);
            continue;
        }
        if (c != U'[') {
            literal(c);
            continue;
        }
        // A class; a bracket that no ']' closes stands for itself.
        ByteClass chosen;
        // On failure i is untouched, so the characters after the bracket are read as ordinary
        // pattern text. On success i stands on the closing bracket, which the loop then steps
        // over.
        if (!ReadClass(pattern, i, chosen)) {
            literal(c);
            continue;
        }
        AddClass(run, chosen);
    }
    // The last run is stored even when empty: "a*" gives the runs "a" and "", so any pattern with
    // a star has at least two, and one without has exactly one.
    fixed_ += run.bytes.size();
    runs_.push_back(std::move(run));
}

bool NamePattern::ReadClass(std::u32string_view pattern, std::size_t& at, ByteClass& chosen) const {
    const std::size_t size = pattern.size();
    std::size_t i = at + 1;
    bool negated = false;
    if (i < size && (pattern[i] == U'!' || pattern[i] == U'^')) {
        negated = true;
        ++i;
    }
    // Takes one member and moves i past it, two characters when a backslash escapes it. An escaped
    // bracket therefore never closes the class.
    const auto member = [&] {
        char32_t m = pattern[i++];
        if (m == U'\\' && i < size) {
            m = pattern[i++];
        }
        return m;
    };
    ByteClass members;
    bool closed = false;
    for (bool first = true; i < size; first = false) {
        if (pattern[i] == U']' && !first) {
            closed = true;
            break;
        }
        const char32_t low = member();
        char32_t high = low;
        // A hyphen makes a range only when something other than the closing bracket follows, so
        // "[a-]" holds "a" and "-". A reversed range such as "[z-a]" adds no byte.
        if (i + 1 < size && pattern[i] == U'-' && pattern[i + 1] != U']') {
            ++i;
            high = member();
        }
        // A range by the characters' values: the bytes whose characters lie in it.
        for (int byte = 0; byte < 256; ++byte) {
            const char32_t decoded = Cp1252ToUnicode[static_cast<std::size_t>(byte)];
            if (decoded >= low && decoded <= high) {
                members.Add(static_cast<unsigned char>(byte));
            }
        }
    }
    if (!closed) {
        return false;
    }
    at = i;
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        // The other case is taken in before negation. Ignoring case, "[!a]" thus excludes both "a"
        // and "A"; widening the class after negation would let both back in.
        const bool in = members.Has(byte) || (ignoreCase_ && members.Has(OtherCases[byte]));
        if (in != negated) {
            chosen.Add(byte);
        }
    }
    return true;
}

void NamePattern::AddByte(Run& run, unsigned char byte) {
    const unsigned char folded = fold_[byte];
    // Each folded byte is kept once, so required_ never grows past 256 entries and this search
    // stays short.
    if (required_.find(static_cast<char>(folded)) == std::string::npos) {
        required_.push_back(static_cast<char>(folded));
    }
    run.bytes.push_back(static_cast<char>(folded));
    // care and kinds stay empty until a position needs them. Once begun, they must grow with
    // bytes, since all are read by the same index.
    if (!run.care.empty()) {
        run.care.push_back('\xFF');
    }
    if (!run.kinds.empty()) {
        run.kinds.push_back(ByteKind);
    }
}

void NamePattern::AddAny(Run& run) {
    // The first "?" fills in the earlier byte positions, which must happen before bytes grows.
    // "ab?" ends with care FF FF 00.
    if (run.care.empty()) {
        run.care.assign(run.bytes.size(), '\xFF');
    }
    run.care.push_back('\0');
    if (!run.kinds.empty()) {
        run.kinds.push_back(AnyKind);
    }
    run.bytes.push_back('\0');
}

void NamePattern::AddClass(Run& run, ByteClass byteClass) {
    if (byteClass.Empty()) {
        never_ = true;
    }
    if (run.care.empty()) {
        run.care.assign(run.bytes.size(), '\xFF');
    }
    // Earlier positions are rebuilt from care, so care has to be filled in first. For "a?[bc]" as
    // the first class of a pattern, kinds becomes 0, 1, 2.
    if (run.kinds.empty()) {
        for (const char care : run.care) {
            run.kinds.push_back(care != 0 ? ByteKind : AnyKind);
        }
    }
    run.kinds.push_back(FirstClassKind + static_cast<uint32_t>(classes_.size()));
    classes_.push_back(byteClass);
    run.care.push_back('\0');
    run.bytes.push_back('\0');
}

void NamePattern::EndRun(Run& run) {
    fixed_ += run.bytes.size();
    // The first run anchors the start even when empty; an empty run between
    // two stars asks for nothing.
    if (runs_.empty() || !run.bytes.empty()) {
        runs_.push_back(std::move(run));
    }
    // The run may have been moved from, so it is replaced with a fresh one before the next
    // characters are added.
    run = Run{};
}

bool NamePattern::ClassRunAt(const Run& run, const unsigned char* name) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(run.bytes.data());
    const std::size_t size = run.bytes.size();
    for (std::size_t i = 0; i < size; ++i) {
        const uint32_t kind = run.kinds[i];
        if (kind == ByteKind) {
            if (fold_[name[i]] != bytes[i]) {
                return false;
            }
        } else if (kind != AnyKind && !classes_[kind - FirstClassKind].Has(name[i])) {
            return false;
        }
    }
    return true;
}

// Small enough to be inlined into Matches: the runs of bytes and `?` are
// the common ones, a run with a class goes out of line.
inline bool NamePattern::RunAt(const Run& run, const unsigned char* name) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(run.bytes.data());
    const std::size_t size = run.bytes.size();
    const unsigned char* fold = fold_;
    if (run.care.empty()) {
        for (std::size_t i = 0; i < size; ++i) {
            if (fold[name[i]] != bytes[i]) {
                return false;
            }
        }
        return true;
    }
    if (!run.kinds.empty()) {
        return ClassRunAt(run, name);
    }
    // Bytes and `?`: a `?` cares for nothing.
    const char* care = run.care.data();
    for (std::size_t i = 0; i < size; ++i) {
        if (care[i] != 0 && fold[name[i]] != bytes[i]) {
            return false;
        }
    }
    return true;
}

bool NamePattern::Matches(std::string_view name) const {
    const std::size_t size = name.size();
    // This test also keeps the end runs from overlapping. "ab*ba" has 4 fixed characters, so "aba"
    // is refused here; otherwise both runs would match by sharing its "b".
    if (size < fixed_ || never_) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    if (!hasStar_) {
        return size == fixed_ && RunAt(runs_.front(), bytes);
    }
    // The first run at the start, the last at the end, the ones between at
    // their leftmost places in order: a star can take up whatever lies
    // between, and every position of a run is one character, so the leftmost
    // place never loses a match.
    const Run& first = runs_.front();
    const Run& last = runs_.back();
    if (!RunAt(first, bytes) || !RunAt(last, bytes + size - last.bytes.size())) {
        return false;
    }
    std::size_t from = first.bytes.size();
    const std::size_t to = size - last.bytes.size();
    const unsigned char* fold = fold_;
    // The middle runs must fit between from and to. For "a*b?*c" on "axbbyc" these are 1 and 5;
    // "b?" is found at 2 and from moves to 4. EndRun drops empty middle runs, so position 0 exists
    // in each.
    for (std::size_t i = 1; i + 1 < runs_.size(); ++i) {
        const Run& run = runs_[i];
        const std::size_t length = run.bytes.size();
        std::size_t at = from;
        // A leading "?" or class stores only a placeholder 0 in bytes, so the quick test on the
        // first byte would wrongly reject places there.
        if (run.care.empty() || run.care[0] != 0) {
            // Most places fail at their first byte: that test is the loop.
            const auto head = static_cast<unsigned char>(run.bytes[0]);
            for (; at + length <= to; ++at) {
                if (fold[bytes[at]] == head && RunAt(run, bytes + at)) {
                    break;
                }
            }
        } else {
            for (; at + length <= to; ++at) {
                if (RunAt(run, bytes + at)) {
                    break;
                }
            }
        }
        // True when the search ran out of room, including when the run did not fit from the start.
        if (at + length > to) {
            return false;
        }
        from = at + length;
    }
    return true;
}

} // namespace korvex
