#include "ExtractBlocksCommand.h"

#include "BlockSelector.h"
#include "Diagnostics.h"
#include "ExitCode.h"
#include "Interrupt.h"
#include "LoadedArchive.h"
#include "TerminalProgress.h"

#include "archive/BatchExtract.h"
#include "archive/BatchPlan.h"
#include "archive/BatchRoom.h"
#include "io/OutputFolder.h"
#include "io/StdioFile.h"

#include <cerrno>

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>

namespace korvex::cli {

Subcommand ExtractBlocksCommand::Add(CLI::App& app) {
    struct Arguments {
        ExtractOptions options;
        std::string overwrite = "never";
    };
    auto arguments = std::make_shared<Arguments>();
    ExtractOptions& extract = arguments->options;
    CLI::App* command = app.add_subcommand(
        "extract", "Extract blocks to files named after the blocks, in a folder");
    command->add_option("ARCHIVE", extract.archive, "The archive file")->required();
    CLI::Option* blocks = command->add_option(
        "BLOCK", extract.blocks,
        "Block numbers, names or shell patterns of names (quote them: \"*.spr\")");
    CLI::Option* all = command->add_flag("--all", extract.all, "Extract every block");
    all->excludes(blocks);
    command
        ->add_option("-o,--output", extract.folder, "The folder for the files (made when missing)")
        ->capture_default_str();
    command
        ->add_option("--overwrite", arguments->overwrite,
                     "An existing file: never (skip the block and say so), always (replace "
                     "it) or rename (write under the next free name)")
        ->check(CLI::IsMember({"never", "always", "rename"}))
        ->capture_default_str();
    command->add_flag("--force", extract.force,
                      "Write even when the files will not fit into the free space of the "
                      "output folder's file system (checked with --all)");
    command->add_option("--buffer", extract.buffer, "Bytes copied per piece")
        ->check(CLI::Range(int32_t{1}, std::numeric_limits<int32_t>::max()))
        ->capture_default_str();

    auto validate = [arguments] {
        if (!arguments->options.all && arguments->options.blocks.empty()) {
            throw CLI::ValidationError("extract", "name the blocks to extract, or give --all");
        }
    };
    auto run = [arguments] {
        static const std::map<std::string, OverwriteMode> modes = {
            {"never", OverwriteMode::Never},
            {"always", OverwriteMode::Always},
            {"rename", OverwriteMode::Rename}};
        arguments->options.overwrite = modes.at(arguments->overwrite);
        return Run(arguments->options);
    };
    return {command, validate, run};
}

int ExtractBlocksCommand::Run(const ExtractOptions& options) {
    Interrupt::Install();
    LoadedArchive archive;
    std::string error;
    if (!archive.Load(options.archive, error)) {
        Diagnostics::Error(error);
        return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitFailed;
    }

    bool missing = false;
    std::vector<int32_t> blocks;
    if (options.all) {
        for (int32_t block = 1; block <= archive.Rows(); ++block) {
            blocks.push_back(block);
        }
    } else {
        const BlockSelector selector(archive.Tables(), archive.Rows());
        for (const std::string& argument : options.blocks) {
            const std::vector<int32_t> selected = selector.Select(argument);
            if (selected.empty()) {
                Diagnostics::Error(selector.NoMatch(argument));
                missing = true;
            }
            blocks.insert(blocks.end(), selected.begin(), selected.end());
        }
        if (blocks.empty()) {
            return ExitFailed;
        }
    }

    // The folder is made when missing; what stands there instead (a link
    // to nothing, a file, a FIFO) is named in the message.
    std::error_code ec;
    std::filesystem::create_directories(options.folder, ec);
    OutputFolder folder;
    FileError folderError;
    if (!folder.Open(options.folder, folderError)) {
        // Nothing there, not even a link, and none could be made: why not.
        std::error_code linkError;
        const bool notMade = ec && folderError.Code == ENOENT &&
                             !std::filesystem::is_symlink(options.folder, linkError);
        Diagnostics::Error(notMade ? "Cannot make the output folder \"" + options.folder +
                                         "\": " + ec.message() + "."
                                   : "Cannot use \"" + options.folder +
                                         "\" as the output folder: " + folderError.Text + ".");
        return ExitFailed;
    }
    folder.Close();
    BatchPlan plan;
    if (!BatchPlan::Make(archive.Tables(), blocks, options.folder, plan, error)) {
        Diagnostics::Error(error);
        return ExitFailed;
    }
    if (options.all && !options.force && !BatchRoom::Check(plan, options.overwrite, error)) {
        Diagnostics::Error(error + " --force writes anyway.");
        return ExitFailed;
    }

    TerminalProgress progress(TerminalProgress::DrawsOnStandardError());
    const BatchSummary summary =
        BatchExtract::Run(plan, archive.Tables(), options.buffer, options.overwrite, progress);
    std::printf("%s\n", summary.CountsLine(options.folder).c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        Diagnostics::Error(
            "Cannot write the summary to standard output: " + StdioFile::SystemText(errno) + ".");
        return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitFailed;
    }

    if (Interrupt::Requested() || summary.Aborted) {
        Diagnostics::Error("Extraction was aborted by user.");
        return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitInterrupted;
    }
    return summary.Failed > 0 || missing ? ExitFailed : ExitOk;
}

} // namespace korvex::cli
