#pragma once

#include "format/Cp1252Utf8.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvex::test {

// One pattern against one block name: the cases the name matcher is held to,
// run against the core's NamePattern, the window's Find and korvex-cli list
// alike, so that one pattern chooses the same blocks everywhere.
struct NameMatchCase {
    std::string pattern; // UTF-8, as typed
    std::string name;    // the block name's Windows-1252 bytes
    bool ignoreCase;
    bool matches;
};

inline constexpr bool Sensitive = false;
inline constexpr bool Insensitive = true;

inline const std::vector<NameMatchCase>& NameMatchCases() {
    static const std::vector<NameMatchCase> cases = {
        // `?` is one character of the name as the user sees it: é is one
        // byte of the code page, two of UTF-8.
        {"caf?.txt", "caf\xE9.txt", Sensitive, true},
        {"caf?.txt", "cafe.txt", Sensitive, true},
        {"caf?.txt", "caf.txt", Sensitive, false},
        {"caf?.txt",
         "caf\xE9"
         "e.txt",
         Sensitive, false},
        {"caf?.txt", "CAF\xC9.TXT", Sensitive, false},
        {"caf?.txt", "CAF\xC9.TXT", Insensitive, true},
        {"caf?.txt", "caf\xE9\xE9.txt", Insensitive, false},
        {"café.txt", "caf\xE9.txt", Sensitive, true},
        {"café.txt", "cafe.txt", Sensitive, false},
        {"café.txt", "CAF\xC9.TXT", Sensitive, false},
        {"CAFÉ.TXT", "caf\xE9.txt", Insensitive, true},
        {"CAFÉ.TXT", "CAF\xC9.TXT", Insensitive, true},
        {"CAFÉ.TXT", "cafe.txt", Insensitive, false},
        // Stars, the whole name, and the default of case.
        {"*.spr", "hero.spr", Sensitive, true},
        {"*.spr", ".spr", Sensitive, true},
        {"*.spr", "hero.SPR", Sensitive, false},
        {"*.spr", "hero.spr.bak", Sensitive, false},
        {"*.spr", "hero.SPR", Insensitive, true},
        {"*.spr", "map.spr", Insensitive, true},
        {"*.spr", "hero.sprx", Insensitive, false},
        {"MUSIC.AUD", "MUSIC.AUD", Sensitive, true},
        {"MUSIC.AUD", "music.aud", Sensitive, false},
        {"MUSIC.AUD", "music.aud", Insensitive, true},
        {"music", "music.aud", Insensitive, false},
        {"l?vel?.ldf", "level1.ldf", Sensitive, true},
        {"l?vel?.ldf", "lovel9.ldf", Sensitive, true},
        {"l?vel?.ldf", "level.ldf", Sensitive, false},
        {"l?vel?.ldf", "level10.ldf", Sensitive, false},
        {"a*b*c", "abc", Sensitive, true},
        {"a*b*c", "aXbYbZc", Sensitive, true},
        {"a*b*c", "acb", Sensitive, false},
        {"a*bc*bc", "abcbc", Sensitive, true},
        {"a*bc*bc", "abc", Sensitive, false}, // the runs may not overlap
        {"*", "", Sensitive, true},
        {"*", "a", Sensitive, true},
        {"?*", "", Sensitive, false},
        {"?*", "a", Sensitive, true},
        // Classes and ranges.
        {"level[0-9].ldf", "level1.ldf", Sensitive, true},
        {"level[0-9].ldf", "level9.ldf", Sensitive, true},
        {"level[0-9].ldf", "levelx.ldf", Sensitive, false},
        {"level[0-9].ldf", "level10.ldf", Sensitive, false},
        {"level[0-9].ldf", "level.ldf", Sensitive, false},
        {"[abc]*.aud", "a.aud", Sensitive, true},
        {"[abc]*.aud", "bird.aud", Sensitive, true},
        {"[abc]*.aud", "d.aud", Sensitive, false},
        {"[abc]*.aud", "A.aud", Sensitive, false},
        {"[abc]*.aud", "A.aud", Insensitive, true},
        {"[abc]*.aud", "C1.AUD", Insensitive, true},
        {"[abc]*.aud", "d.aud", Insensitive, false},
        {"[a-f]?.pal", "c1.pal", Sensitive, true},
        {"[a-f]?.pal", "g1.pal", Sensitive, false},
        {"[a-f]?.pal", "C1.pal", Sensitive, false},
        {"[a-f]?.pal", "f.pal", Sensitive, false},
        {"[A-C]*.spr", "b.spr", Insensitive, true},
        {"[A-C]*.spr", "D.spr", Insensitive, false},
        {"*[0-9][0-9]*", "a12b", Sensitive, true},
        {"*[0-9][0-9]*", "a1b2", Sensitive, false},
        // Negation, with ! or ^.
        {"[!a-c]*", "dog", Sensitive, true},
        {"[!a-c]*", "apple", Sensitive, false},
        {"[!a-c]*", "Apple", Sensitive, true},
        {"[!a-c]*", "_", Sensitive, true},
        {"[!a-c]*", "", Sensitive, false}, // a class is one character
        {"[!a-c]*", "Apple", Insensitive, false},
        {"[!a-c]*", "Dog", Insensitive, true},
        {"[^0-9]*.txt", "a1.txt", Sensitive, true},
        {"[^0-9]*.txt", "1a.txt", Sensitive, false},
        {"[!é]*", "\xC9t\xE9", Insensitive, false},
        {"[!é]*", "et\xE9", Insensitive, true},
        // ] first and - first or last stand for themselves; a [ without
        // its ] too.
        {"[]x]y", "]y", Sensitive, true},
        {"[]x]y", "xy", Sensitive, true},
        {"[]x]y", "[y", Sensitive, false},
        {"[]x]y", "x]y", Sensitive, false},
        {"[!]]*", "]a", Sensitive, false},
        {"[!]]*", "a]", Sensitive, true},
        {"[a-]z", "az", Sensitive, true},
        {"[a-]z", "-z", Sensitive, true},
        {"[a-]z", "bz", Sensitive, false},
        {"[-a]z", "-z", Sensitive, true},
        {"[-a]z", "bz", Sensitive, false},
        {"[abc", "[abc", Sensitive, true},
        {"[abc", "a", Sensitive, false},
        // Backslash escapes, in a class too; one at the end is itself.
        {"\\*.txt", "*.txt", Sensitive, true},
        {"\\*.txt", "a.txt", Sensitive, false},
        {"what\\?.txt", "what?.txt", Sensitive, true},
        {"what\\?.txt", "whatx.txt", Sensitive, false},
        {"\\[x\\].txt", "[x].txt", Sensitive, true},
        {"\\[x\\].txt", "x.txt", Sensitive, false},
        {"a\\\\b", "a\\b", Sensitive, true},
        {"a\\\\b", "ab", Sensitive, false},
        {"a\\b", "ab", Sensitive, true},
        {"a\\", "a\\", Sensitive, true},
        {"a\\", "a", Sensitive, false},
        {"[\\]a]x", "]x", Sensitive, true},
        {"[\\]a]x", "ax", Sensitive, true},
        {"[\\]a]x", "\\x", Sensitive, false},
        {"[a\\-c]", "-", Sensitive, true},
        {"[a\\-c]", "b", Sensitive, false},
        // An exact name comes first: "[x].txt" chooses the block of that
        // name and not x.txt, which it matches as a pattern.
        {"[x].txt", "[x].txt", Sensitive, false},
        {"[x].txt", "x.txt", Sensitive, true},
        {"[x].txt", "y.txt", Sensitive, false},
        {"[x]*", "x.txt", Sensitive, true},
        {"[x]*", "[x].txt", Sensitive, false},
        // The same syntax without regard to case, as the window's Find
        // always matches.
        {"what\\?.TXT", "WHAT?.txt", Insensitive, true},
        {"what\\?.TXT", "whatx.txt", Insensitive, false},
        {"\\[X\\]*", "[x].txt", Insensitive, true},
        {"\\[X\\]*", "x.txt", Insensitive, false},
        {"A\\\\B", "a\\b", Insensitive, true},
        {"A\\\\B", "ab", Insensitive, false},
        {"[]X]Y", "]y", Insensitive, true},
        {"[]X]Y", "xy", Insensitive, true},
        {"[]X]Y", "zy", Insensitive, false},
        {"[A-]z", "-Z", Insensitive, true},
        {"[A-]z", "az", Insensitive, true},
        {"[A-]z", "bz", Insensitive, false},
        {"[ABC", "[abc", Insensitive, true},
        {"[ABC", "a", Insensitive, false},
        {"[^0-9]*.TXT", "a1.txt", Insensitive, true},
        {"[^0-9]*.TXT", "1a.txt", Insensitive, false},
        {"[X].TXT", "[x].txt", Insensitive, false}, // the exact name first
        {"[X].TXT", "x.txt", Insensitive, true},
        {"[中A]*", "abc", Insensitive, true},
        {"[中A]*", "b", Insensitive, false},
        {"€*",
         "\x80"
         "5.txt",
         Insensitive, true},
        {"€*", "E5.txt", Insensitive, false},
        // The code page's letters without regard to case; × and ÷ are not
        // letters, ß has no capital.
        {"*É*", "caf\xE9.txt", Insensitive, true},
        {"*É*", "\xC9t\xC9", Insensitive, true},
        {"*É*", "cafe.txt", Insensitive, false},
        {"*é*", "\xC9t\xC9", Sensitive, false},
        {"ŠŒŽŸ", "\x9A\x9C\x9E\xFF", Insensitive, true},
        {"ŠŒŽŸ", "\x8A\x8C\x8E\x9F", Insensitive, true},
        {"šœžÿ", "\x9A\x9C\x9E\xFF", Sensitive, true},
        {"šœžÿ", "\x8A\x8C\x8E\x9F", Sensitive, false},
        {"×", "\xD7", Insensitive, true},
        {"×", "\xF7", Insensitive, false},
        {"ß", "\xDF", Insensitive, true},
        {"ß", "ss", Insensitive, false},
        {"[à-þ]*", "\xC0la", Insensitive, true},
        {"[à-þ]*", "\xE0la", Insensitive, true},
        {"[à-þ]*", "\xC0la", Sensitive, false},
        {"[à-þ]*", "\xD7x", Insensitive, false},
        {"[à-þ]*", "\xF7x", Insensitive, true}, // U+00F7 lies in the range
        {"[à-þ]*", "ala", Insensitive, false},
        // Characters above 0x7F of the code page, and characters it lacks:
        // alone they match nothing; in a class the others still count.
        {"€*",
         "\x80"
         "5.txt",
         Sensitive, true},
        {"€*", "E5.txt", Sensitive, false},
        {"‰?", "\x89x", Sensitive, true},
        {"中*", "abc", Sensitive, false},
        {"中*", "?", Sensitive, false},
        {"Ω?", "Ox", Insensitive, false},
        {"[中a]*", "abc", Sensitive, true},
        {"[中a]*", "b", Sensitive, false},
        {"[!中]", "x", Sensitive, true},
    };
    return cases;
}

// The cases of one pattern in one case mode as an archive: the names in the
// table's order, and the rows (from 0) a front end must choose. A pattern
// (a text with `*`, `?`, `[` or `\`) that is some block's exact name chooses
// just the blocks of that name (compared as UTF-8, without regard to case
// for ASCII letters alone: the table holds no other such cases); otherwise
// the rows whose case matches.
struct NameMatchGroup {
    std::string pattern;
    bool ignoreCase;
    std::vector<std::string> names; // Windows-1252 bytes
    std::vector<int> chosen;
};

inline std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

inline std::vector<NameMatchGroup> NameMatchGroups() {
    std::vector<NameMatchGroup> groups;
    for (const NameMatchCase& c : NameMatchCases()) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const NameMatchGroup& g) {
            return g.pattern == c.pattern && g.ignoreCase == c.ignoreCase;
        });
        if (group == groups.end()) {
            groups.push_back({c.pattern, c.ignoreCase, {}, {}});
            group = groups.end() - 1;
        }
        group->names.push_back(c.name);
    }
    for (NameMatchGroup& group : groups) {
        const bool plain = group.pattern.find_first_of("*?[\\") == std::string::npos;
        const auto same = [&](const std::string& name) {
            const std::string utf8 = Cp1252ToUtf8(name);
            return group.ignoreCase ? AsciiLower(utf8) == AsciiLower(group.pattern)
                                    : utf8 == group.pattern;
        };
        for (int row = 0; row < static_cast<int>(group.names.size()); ++row) {
            if (!plain && same(group.names[static_cast<std::size_t>(row)])) {
                group.chosen.push_back(row);
            }
        }
        if (!group.chosen.empty()) {
            continue;
        }
        int row = 0;
        for (const NameMatchCase& c : NameMatchCases()) {
            if (c.pattern == group.pattern && c.ignoreCase == group.ignoreCase) {
                if (c.matches) {
                    group.chosen.push_back(row);
                }
                ++row;
            }
        }
    }
    return groups;
}

} // namespace korvex::test
