#pragma once

#include "cli/commands/Subcommand.h"

#include <string>
#include <vector>

namespace korvex::cli {

// korvex-cli mount ARCHIVE DIR [-f] [-o OPTION]: the archive as a read-only
// folder through FUSE, one file per block (see ArchiveFileSystem). The
// directory is loaded once, before mounting; a damaged one is refused with
// the load's description. Without -f the command returns once the folder is
// mounted and serves it in the background; with -f it serves in the
// foreground until the folder is unmounted, Ctrl-C or SIGTERM (which unmount
// it). -o options go to FUSE as they are, before the read-only ones.
class MountCommand {
public:
    struct Options {
        std::string archive;
        std::string folder;
        bool foreground = false;
        std::vector<std::string> fuseOptions;
    };

    // Puts the command and its options on the parser.
    static Subcommand Add(CLI::App& app);

    static int Run(const Options& options);
};

} // namespace korvex::cli
