#include "cli/BlockSelector.h"

#include "format/Cp1252Utf8.h"

#include <fnmatch.h>

#include <algorithm>
#include <limits>

namespace korvex::cli {

BlockSelector::BlockSelector(const BlockTables& tables, int32_t rows, bool ignoreCase)
    : rows_(rows), ignoreCase_(ignoreCase) {
    names_.reserve(static_cast<std::size_t>(rows));
    for (int32_t block = 1; block <= rows; ++block) {
        std::string name = Cp1252ToUtf8(tables.NameOf(block));
        names_.push_back(ignoreCase ? FoldCase(name) : std::move(name));
    }
}

bool BlockSelector::IsNumber(const std::string& argument) {
    return !argument.empty() && argument.find_first_not_of("0123456789") == std::string::npos;
}

int64_t BlockSelector::NumberOf(const std::string& digits) {
    // Beyond ten digits after the leading zeros the number is larger than
    // any block count.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    if (digits.size() - first > 10) {
        return std::numeric_limits<int64_t>::max();
    }
    return first == digits.size() ? 0 : std::stoll(digits.substr(first));
}

std::string BlockSelector::FoldCase(const std::string& utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 'A' && byte <= 'Z') {
            folded.push_back(static_cast<char>(byte + ('a' - 'A')));
            continue;
        }
        if (i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            // U+00C0 to U+00DE but for U+00D7 (the multiplication sign).
            if (byte == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
                folded.push_back(static_cast<char>(byte));
                folded.push_back(static_cast<char>(next + 0x20));
                ++i;
                continue;
            }
            // S, O-E and Z with caron or ligature: U+0160, U+0152, U+017D.
            if ((byte == 0xC5 && (next == 0xA0 || next == 0x92 || next == 0xBD))) {
                folded.push_back(static_cast<char>(byte));
                folded.push_back(static_cast<char>(next + 1));
                ++i;
                continue;
            }
            // Y with diaeresis, U+0178, becomes U+00FF.
            if (byte == 0xC5 && next == 0xB8) {
                folded += "\xC3\xBF";
                ++i;
                continue;
            }
        }
        folded.push_back(static_cast<char>(byte));
    }
    return folded;
}

std::vector<int32_t> BlockSelector::Select(const std::string& argument) const {
    if (!IsNumber(argument)) {
        return SelectName(argument);
    }
    std::vector<int32_t> blocks;
    const int64_t number = NumberOf(argument);
    if (number >= 1 && number <= rows_) {
        blocks.push_back(static_cast<int32_t>(number));
    }
    return blocks;
}

std::vector<int32_t> BlockSelector::SelectName(const std::string& name) const {
    const std::string wanted = ignoreCase_ ? FoldCase(name) : name;
    std::vector<int32_t> blocks;
    for (int32_t block = 1; block <= rows_; ++block) {
        if (names_[static_cast<std::size_t>(block) - 1] == wanted) {
            blocks.push_back(block);
        }
    }
    if (!blocks.empty()) {
        return blocks;
    }
    for (int32_t block = 1; block <= rows_; ++block) {
        if (::fnmatch(wanted.c_str(), names_[static_cast<std::size_t>(block) - 1].c_str(), 0) ==
            0) {
            blocks.push_back(block);
        }
    }
    return blocks;
}

std::string BlockSelector::NoMatch(const std::string& argument) const {
    if (IsNumber(argument)) {
        return "there is no block " + argument + " (the archive lists " + std::to_string(rows_) +
               ")";
    }
    return NoName(argument);
}

std::string BlockSelector::NoName(const std::string& name) {
    return "no block is named \"" + name + "\"";
}

} // namespace korvex::cli
