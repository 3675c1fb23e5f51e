#pragma once

#include "format/BlockTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace korvex::cli {

// The selection arguments that list and extract share: block numbers, names
// and shell patterns of names as BLOCK arguments, --name NAME for a name
// (even one of digits only) and -i / --ignore-case.
struct BlockSelection {
    std::vector<std::string> arguments; // numbers, names or patterns
    std::vector<std::string> names;     // --name: names or patterns only
    bool ignoreCase = false;

    // Puts the arguments on command; returns the BLOCK option. The object
    // must outlive the parse. ignoreCaseFlag names the flag of ignoreCase
    // (grep keeps -i for its pattern).
    CLI::Option* AddTo(CLI::App& command, const std::string& ignoreCaseFlag = "-i,--ignore-case");

    bool Empty() const { return arguments.empty() && names.empty(); }

    // The blocks chosen, each once, in block order. Every argument that
    // matches no block is reported on standard error and sets missing.
    std::vector<int32_t> Resolve(const BlockTables& tables, int32_t rows, bool& missing) const;
};

} // namespace korvex::cli
