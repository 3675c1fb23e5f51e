#pragma once

#include "cli/docs/OptionTable.h"

#include <string>

namespace korvex::cli {

// The bash completion of korvex-cli, written from the option table: the
// commands, each command's options, the choices of an option's value, and
// the positionals by their names (ARCHIVE completes archive files, BLOCK the
// names of the archive's blocks as `korvex-cli list` prints them, anything
// else file names).
class BashCompletion {
public:
    static std::string Script(const OptionTable& table);
};

} // namespace korvex::cli
