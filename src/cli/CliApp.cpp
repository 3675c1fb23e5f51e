#include "CliApp.h"

#include "CatCommand.h"
#include "ExitCode.h"
#include "ExtractBlocksCommand.h"
#include "ListCommand.h"

#include "settings/Version.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <limits>
#include <map>

namespace korvex::cli {

int CliApp::Run(int argc, char** argv) {
    CLI::App app{"Lists the blocks of a game data archive, extracts them to files or prints one "
                 "to standard output. The archive is only read.",
                 "korvex-cli"};
    app.set_version_flag("--version", std::string("korvex-cli ") + KORVEX_VERSION_STRING);
    app.require_subcommand(1, 1);
    app.footer("Exit status: 0 all done, 1 a block or the archive failed (the other blocks are "
               "still extracted), 2 usage error, 130 interrupted by Ctrl-C.");

    std::string listArchive;
    bool json = false;
    CLI::App* list = app.add_subcommand("list", "List the blocks: number, size and name");
    list->add_option("ARCHIVE", listArchive, "The archive file")->required();
    list->add_flag("--json", json,
                   "A JSON array of {block, name, name_bytes, size, offset, end} instead");

    ExtractOptions extract;
    std::string overwrite = "never";
    CLI::App* extractCommand = app.add_subcommand(
        "extract", "Extract blocks to files named after the blocks, in a folder");
    extractCommand->add_option("ARCHIVE", extract.archive, "The archive file")->required();
    CLI::Option* blocks = extractCommand->add_option(
        "BLOCK", extract.blocks,
        "Block numbers, names or shell patterns of names (quote them: \"*.spr\")");
    CLI::Option* all = extractCommand->add_flag("--all", extract.all, "Extract every block");
    all->excludes(blocks);
    extractCommand
        ->add_option("-o,--output", extract.folder, "The folder for the files (made when missing)")
        ->capture_default_str();
    extractCommand
        ->add_option("--overwrite", overwrite,
                     "An existing file: never (skip the block and say so), always (replace "
                     "it) or rename (write under the next free name)")
        ->check(CLI::IsMember({"never", "always", "rename"}))
        ->capture_default_str();
    extractCommand->add_option("--buffer", extract.buffer, "Bytes copied per piece")
        ->check(CLI::Range(int32_t{1}, std::numeric_limits<int32_t>::max()))
        ->capture_default_str();

    std::string catArchive;
    std::string catBlock;
    CLI::App* cat =
        app.add_subcommand("cat", "Write the data bytes of one block to standard output");
    cat->add_option("ARCHIVE", catArchive, "The archive file")->required();
    cat->add_option("BLOCK", catBlock, "A block number or name")->required();

    try {
        app.parse(argc, argv);
        if (extractCommand->parsed() && !extract.all && extract.blocks.empty()) {
            throw CLI::ValidationError("extract", "name the blocks to extract, or give --all");
        }
    } catch (const CLI::Success& e) { // --help, --version
        app.exit(e);
        return ExitOk;
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return ExitUsage;
    }

    if (list->parsed()) {
        return ListCommand::Run(listArchive, json);
    }
    if (extractCommand->parsed()) {
        static const std::map<std::string, OverwriteMode> modes = {
            {"never", OverwriteMode::Never},
            {"always", OverwriteMode::Always},
            {"rename", OverwriteMode::Rename}};
        extract.overwrite = modes.at(overwrite);
        return ExtractBlocksCommand::Run(extract);
    }
    return CatCommand::Run(catArchive, catBlock);
}

} // namespace korvex::cli
