/*
 * Resolves one command-line argument to block numbers. Select sends an argument of digits to
 * NumberOf and a range check and any other to SelectName, which tests the rows in ascending order.
 * NoMatch branches on the same IsNumber test, so its message fits the way the argument was read.
 */
#include "cli/BlockSelector.h"

#include "operations/inspect/BlockFinder.h"
#include "operations/inspect/NamePattern.h"

#include <algorithm>
#include <limits>

namespace korvex::cli {

BlockSelector::BlockSelector(const BlockTables& tables, int32_t rows, bool ignoreCase)
    : tables_(tables), rows_(rows), ignoreCase_(ignoreCase) {}

bool BlockSelector::IsNumber(const std::string& argument) {
    // An empty argument counts as a name, so NumberOf is not reached with it from Select.
    return !argument.empty() && argument.find_first_not_of("0123456789") == std::string::npos;
}

int64_t BlockSelector::NumberOf(const std::string& digits) {
    // Beyond ten digits after the leading zeros the number is larger than
    // any block count.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    // "0042" has first at 2 and gives 42. For "000" the search finds nothing and first is clamped
    // to the length 3, which yields 0 below without calling stoll on an empty string.
    if (digits.size() - first > 10) {
        return std::numeric_limits<int64_t>::max();
    }
    return first == digits.size() ? 0 : std::stoll(digits.substr(first));
}

std::vector<int32_t> BlockSelector::Select(const std::string& argument) const {
    if (!IsNumber(argument)) {
        return SelectName(argument);
    }
    std::vector<int32_t> blocks;
    const int64_t number = NumberOf(argument);
    // Compared in 64 bits before narrowing; 4294967297 cast first would typically turn into block
    // 1.
    if (number >= 1 && number <= rows_) {
        blocks.push_back(static_cast<int32_t>(number));
    }
    return blocks;
}

std::vector<int32_t> BlockSelector::SelectName(const std::string& name) const {
    const NamePattern pattern = BlockFinder::PatternFor(
        tables_, rows_, NamePattern::DecodeUtf8(name),
        ignoreCase_ ? NamePattern::Case::Insensitive : NamePattern::Case::Sensitive);
    std::vector<int32_t> blocks;
    if (pattern.MatchesNothing()) {
        return blocks;
    }
    for (int32_t block = 1; block <= rows_; ++block) {
        if (pattern.Matches(tables_.NameOf(block))) {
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
