#include "CliApp.h"

#include "CatCommand.h"
#include "ExitCode.h"
#include "ExtractBlocksCommand.h"
#include "InfoCommand.h"
#include "ListCommand.h"
#include "MountCommand.h"
#include "Subcommand.h"
#include "UnmountCommand.h"

#include "settings/Version.h"

#include <CLI/CLI.hpp>

#include <vector>

namespace korvex::cli {

int CliApp::Run(int argc, char** argv) {
    CLI::App app{"Lists the blocks of a game data archive, extracts them to files, prints one "
                 "to standard output, tells what is wrong with it, or mounts it as a read-only "
                 "folder. The archive is only read.",
                 "korvex-cli"};
    app.set_version_flag("--version", std::string("korvex-cli ") + KORVEX_VERSION_STRING);
    app.require_subcommand(1, 1);
    app.footer(
        "Exit status: 0 all done, 1 a block or the archive failed (the other blocks are "
        "still extracted) or a message could not be written, 2 usage error, 130 interrupted by "
        "Ctrl-C, 143 by SIGTERM, 129 by SIGHUP.");

    // The commands in the order --help lists them.
    const std::vector<Subcommand> commands = {
        ListCommand::Add(app), ExtractBlocksCommand::Add(app), CatCommand::Add(app),
        InfoCommand::Add(app), MountCommand::Add(app),         UnmountCommand::Add(app),
    };

    try {
        app.parse(argc, argv);
        for (const Subcommand& command : commands) {
            if (command.command->parsed() && command.validate) {
                command.validate();
            }
        }
    } catch (const CLI::Success& e) { // --help, --version
        app.exit(e);
        return ExitOk;
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return ExitUsage;
    }

    for (const Subcommand& command : commands) {
        if (command.command->parsed()) {
            return command.run();
        }
    }
    return ExitUsage; // not reached: one subcommand is required
}

} // namespace korvex::cli
