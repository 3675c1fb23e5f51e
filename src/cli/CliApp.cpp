/*
 * Builds the parser, has each command add its own options, parses the command line once and runs
 * the one command that was given. Each Add hands back a Subcommand: the parser's entry for it, an
 * optional validate and a run. Validation happens within the same try as parsing, so a
 * ValidationError ends as a usage error, while the command's work starts after that try. The
 * hidden --generate option leaves the parse by an exception and runs no command.
 */
#include "cli/CliApp.h"

#include "cli/ExitCode.h"
#include "cli/commands/CatCommand.h"
#include "cli/commands/DiffCommand.h"
#include "cli/commands/ExtractBlocksCommand.h"
#include "cli/commands/GrepCommand.h"
#include "cli/commands/InfoCommand.h"
#include "cli/commands/ListCommand.h"
#include "cli/mount/MountCommand.h"
#include "cli/rewrite/PackCommand.h"
#include "cli/commands/ProbeCommand.h"
#include "cli/rewrite/ReplaceCommand.h"
#include "cli/commands/Subcommand.h"
#include "cli/mount/UnmountCommand.h"
#include "cli/docs/BashCompletion.h"
#include "cli/docs/ManualPage.h"
#include "cli/docs/OptionTable.h"

#include "settings/Version.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace korvex::cli {

namespace {

// A usage error: the program's name first, as with every message, then
// where to find the usage of the command that was given.
std::string UsageFailure(const CLI::App* app, const CLI::Error& error) {
    // get_subcommands without a filter gives the ones already parsed, so an error within extract
    // ends with "Run 'korvex-cli extract --help'" and one before any command with "Run 'korvex-cli
    // --help'".
    std::string command = "korvex-cli";
    for (const CLI::App* given : app->get_subcommands()) {
        command += " " + given->get_name();
    }
    return "korvex-cli: " + std::string(error.what()) + "\nRun '" + command +
           " --help' for more information.\n";
}

// Writes what the build puts into the manual page and the completion file,
// from the table of the commands on app.
void Generate(const CLI::App& app, const std::string& what) {
    const OptionTable table = OptionTable::Of(app);
    std::string text;
    if (what == "man-synopsis") {
        text = ManualPage::Synopsis(table);
    } else if (what == "man-commands") {
        text = ManualPage::Commands(table);
    } else if (what == "man-options") {
        text = ManualPage::GlobalOptions(table);
    } else {
        // The check on --generate lets only four words through, so this branch stands for
        // bash-completion.
        text = BashCompletion::Script(table);
    }
    // stdout is buffered, so a write error may show only at the flush, which is why the flush
    // decides the result.
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) {
        throw CLI::RuntimeError(1);
    }
    // Thrown from the option's callback, this ends the parse before CLI11 checks that a subcommand
    // was given, so --generate works alone.
    throw CLI::Success();
}

} // namespace

int CliApp::Run(int argc, char** argv) {
    CLI::App app{"Lists the blocks of a game data archive, extracts them to files, prints one "
                 "to standard output, tells what the blocks hold or what is wrong with it, "
                 "searches its blocks, compares "
                 "it with another, or mounts it as a read-only folder. The archive is only read.",
                 "korvex-cli"};
    app.set_version_flag("--version", std::string("korvex-cli ") + KORVEX_VERSION_STRING);
    app.require_subcommand(1, 1);
    app.failure_message(UsageFailure);
    app.footer(
        "Exit status: 0 all done, 1 a block or the archive failed (the other blocks are "
        "still extracted) or a message could not be written, 2 usage error, 130 interrupted by "
        "Ctrl-C, 143 by SIGTERM, 129 by SIGHUP. grep and diff exit as grep and diff do: 0 a "
        "match (the same), 1 none (different), 2 trouble.");

    // The commands in the order --help lists them.
    const std::vector<Subcommand> commands = {
        ListCommand::Add(app),  ExtractBlocksCommand::Add(app), CatCommand::Add(app),
        ProbeCommand::Add(app), ReplaceCommand::Add(app),       PackCommand::Add(app),
        InfoCommand::Add(app),  GrepCommand::Add(app),          DiffCommand::Add(app),
        MountCommand::Add(app), UnmountCommand::Add(app),
    };

    // For the build alone, so in no group --help shows.
    app.add_option_function<std::string>(
           "--generate", [&app](const std::string& what) { Generate(app, what); },
           "Writes a part of the manual page or the bash completion")
        ->check(CLI::IsMember({"man-synopsis", "man-commands", "man-options", "bash-completion"}))
        ->group("");

    // Success and RuntimeError derive from ParseError, so their handlers must stand before its
    // handler; otherwise --help would end with status 2.
    try {
        app.parse(argc, argv);
        for (const Subcommand& command : commands) {
            // validate may be empty, as it is for list, and calling an empty function would throw.
            if (command.command->parsed() && command.validate) {
                command.validate();
            }
        }
    } catch (const CLI::Success& e) { // --help, --version
        // exit prints the help or version text; for the plain Success thrown by Generate it prints
        // nothing.
        app.exit(e);
        return ExitOk;
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code();
    } catch (const CLI::ParseError& e) {
        // exit prints the message through UsageFailure. The code CLI11 returns for the error, such
        // as 106 for a missing required option, is dropped in favour of 2.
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
