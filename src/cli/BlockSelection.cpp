/*
 * Declares the command-line options that choose blocks and resolves their values to block numbers.
 * The parser fills the fields that AddTo binds, so Resolve belongs after the parse. It runs each
 * value through a BlockSelector and merges the results.
 */
#include "cli/BlockSelection.h"

#include "cli/BlockSelector.h"
#include "cli/output/Diagnostics.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace korvex::cli {

CLI::Option* BlockSelection::AddTo(CLI::App& command, const std::string& ignoreCaseFlag) {
    CLI::Option* blocks = command.add_option(
        "BLOCK", arguments,
        "Block numbers, names or shell patterns of names (quote them: \"*.spr\"); an argument "
        "of digits only is a block number");
    // A vector option would otherwise go on taking values: in "--name a b", b is left for BLOCK.
    command
        .add_option("--name", names,
                    "A block name or pattern, also one of digits only (--name 1997)")
        ->allow_extra_args(false);
    command.add_flag(ignoreCaseFlag, ignoreCase,
                     "Match names and patterns without regard to case ('*.aud' finds MUSIC.AUD)");
    return blocks;
}

std::vector<int32_t> BlockSelection::Resolve(const BlockTables& tables, int32_t rows,
                                             bool& missing) const {
    const BlockSelector selector(tables, rows, ignoreCase);
    std::vector<int32_t> blocks;
    auto take = [&](const std::vector<int32_t>& selected, const std::string& noMatch) {
        if (selected.empty()) {
            Diagnostics::Error(noMatch);
            // Only ever set, never cleared, so the caller has to start it at false.
            missing = true;
        }
        blocks.insert(blocks.end(), selected.begin(), selected.end());
    };
    for (const std::string& argument : arguments) {
        take(selector.Select(argument), selector.NoMatch(argument));
    }
    for (const std::string& name : names) {
        take(selector.SelectName(name), BlockSelector::NoName(name));
    }
    // std::unique drops only neighbouring duplicates, so sorting must come first: 7, 2, 7 becomes
    // 2, 7.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    return blocks;
}

} // namespace korvex::cli
