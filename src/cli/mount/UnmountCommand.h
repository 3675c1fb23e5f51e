#pragma once

#include "cli/commands/Subcommand.h"

#include <string>

namespace korvex::cli {

// korvex-cli unmount DIR: unmounts a folder mounted by korvex-cli mount, as
// fusermount3 -u does (it runs it; as root, where it is missing, umount(2)
// does the same). The mount's server then ends on its own.
class UnmountCommand {
public:
    // Puts the command and its options on the parser.
    static Subcommand Add(CLI::App& app);

    static int Run(const std::string& folder);
};

} // namespace korvex::cli
