#include "BlockSelector.h"

#include "archive/Cp1252Utf8.h"

#include <fnmatch.h>

namespace korvex::cli {

BlockSelector::BlockSelector(const BlockTables& tables, int32_t rows)
    : tables_(tables), rows_(rows) {
    names_.reserve(static_cast<std::size_t>(rows));
    for (int32_t block = 1; block <= rows; ++block) {
        names_.push_back(Cp1252ToUtf8(tables_.NameOf(block)));
    }
}

bool BlockSelector::IsNumber(const std::string& argument) {
    return !argument.empty() && argument.size() <= 10 &&
           argument.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<int32_t> BlockSelector::Select(const std::string& argument) const {
    std::vector<int32_t> blocks;
    if (IsNumber(argument)) {
        const long long number = std::stoll(argument);
        if (number >= 1 && number <= rows_) {
            blocks.push_back(static_cast<int32_t>(number));
        }
        return blocks;
    }
    for (int32_t block = 1; block <= rows_; ++block) {
        if (names_[static_cast<std::size_t>(block) - 1] == argument) {
            blocks.push_back(block);
        }
    }
    if (!blocks.empty()) {
        return blocks;
    }
    for (int32_t block = 1; block <= rows_; ++block) {
        if (::fnmatch(argument.c_str(), names_[static_cast<std::size_t>(block) - 1].c_str(), 0) ==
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
    return "no block is named \"" + argument + "\"";
}

} // namespace korvex::cli
