/*
 * Extracts chosen blocks, or all of them, to files in a folder and on request writes a manifest of
 * the archive. Add binds the options to one shared object, which the validate and run callbacks
 * keep alive. Run loads the tables, describes the manifest, picks the block numbers, opens the
 * folder, plans the files and checks the room before it extracts anything. The manifest is filled
 * in two stages: Describe before the extraction, and WriteManifest with the file names once the
 * planned blocks are extracted.
 */
#include "ExtractBlocksCommand.h"

#include "BlockSelector.h"
#include "Diagnostics.h"
#include "ExitCode.h"
#include "Interrupt.h"
#include "LoadedArchive.h"
#include "ManifestJson.h"
#include "TerminalProgress.h"

#include "archive/BatchExtract.h"
#include "archive/BatchPlan.h"
#include "archive/BatchRoom.h"
#include "archive/RewriteArchive.h"

#include "io/NewFile.h"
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

namespace {

// The archive without its data, or false with the reason it cannot be.
bool Describe(const ExtractOptions& options, const BlockTables& tables, ArchiveManifest& manifest,
              std::string& error) {
    PosixFile archive;
    if (!archive.OpenForReading(options.archive, error)) {
        error = "Cannot read \"" + options.archive + "\": " + error + ".";
        return false;
    }
    if (!ArchiveManifest::Describe(tables, archive, manifest, error)) {
        return false;
    }
    // Asking about the target now means that a refusal ends the command before any block is
    // extracted, not after a long run.
    return RewriteArchive::CheckTarget(options.manifest, options.overwrite == OverwriteMode::Always,
                                       {options.archive}, error);
}

// Writes the manifest of a complete extraction, each file named relative to
// the manifest's folder.
bool WriteManifest(const ExtractOptions& options, const BatchPlan& plan, ArchiveManifest& manifest,
                   std::string& error) {
    namespace fs = std::filesystem;
    // Both paths are made absolute and normal first, since lexically_relative compares text only
    // and never looks at the disk. With /w as the working directory, the manifest out/m.json gives
    // the base /w/out, and a file at out/files/a.spr is then written as files/a.spr.
    const fs::path base = fs::absolute(options.manifest).parent_path().lexically_normal();
    for (const BatchItem& item : plan.Items()) {
        const fs::path file = fs::absolute(plan.PathOf(item.FileName)).lexically_normal();
        // Blocks are numbered from 1 but stored from index 0, so block 3 fills Blocks[2]; at
        // throws when there is no such entry.
        manifest.Blocks.at(static_cast<std::size_t>(item.BlockNumber - 1)).File =
            file.lexically_relative(base).string();
    }
    const std::string text = ManifestJson::Write(manifest, fs::path(options.archive).filename());
    NewFile output;
    std::string reason;
    // The first step that fails ends the chain and leaves its reason, so Commit is reached only
    // once the whole text was written.
    if (!output.Open(options.manifest, options.overwrite == OverwriteMode::Always, reason) ||
        !output.File().Write(text.data(), text.size(), reason) || !output.Commit(reason)) {
        error = "Cannot write the manifest \"" + options.manifest + "\": " + reason + ".";
        return false;
    }
    return true;
}

} // namespace

Subcommand ExtractBlocksCommand::Add(CLI::App& app) {
    struct Arguments {
        ExtractOptions options;
        std::string overwrite = "never";
    };
    // The parser writes into these fields after Add has returned, so they live on the heap, owned
    // jointly by the two lambdas below.
    auto arguments = std::make_shared<Arguments>();
    ExtractOptions& extract = arguments->options;
    CLI::App* command = app.add_subcommand(
        "extract", "Extract blocks to files named after the blocks, in a folder");
    command->add_option("ARCHIVE", extract.archive, "The archive file")->required();
    CLI::Option* blocks = command->add_option(
        "BLOCK", extract.blocks,
        "Block numbers, names or shell patterns of names (quote them: \"*.spr\")");
    CLI::Option* all = command->add_flag("--all", extract.all, "Extract every block");
    // Both together are refused here and neither of them by validate, so the command line always
    // gives Run one of the two.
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
    command
        ->add_option("--manifest", extract.manifest,
                     "With --all: also write a manifest from which pack writes the archive again")
        ->needs(all);

    // CliApp::Run calls this after the parse and turns the error into exit status 2.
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
        // at finds its key, because the option's check admits the same three words as this map.
        arguments->options.overwrite = modes.at(arguments->overwrite);
        return Run(arguments->options);
    };
    return {command, validate, run};
}

int ExtractBlocksCommand::Run(const ExtractOptions& options) {
    // The handlers must be in place before Load, which tests their flag to know when to stop.
    Interrupt::Install();
    LoadedArchive archive;
    std::string error;
    if (!archive.Load(options.archive, error)) {
        Diagnostics::Error(error);
        // Load returns false for an interrupt too; the flag tells them apart, so Ctrl-C gives 130
        // and an unreadable archive 1.
        return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitFailed;
    }

    ArchiveManifest manifest;
    if (!options.manifest.empty() && !Describe(options, archive.Tables(), manifest, error)) {
        Diagnostics::Error(error);
        return ExitFailed;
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
            // An argument without a match is reported but does not stop the others; missing turns
            // the final status into 1.
            if (selected.empty()) {
                Diagnostics::Error(selector.NoMatch(argument));
                missing = true;
            }
            // Duplicates are not removed here: a block matched by two arguments stands in the list
            // twice.
            blocks.insert(blocks.end(), selected.begin(), selected.end());
        }
        // When no argument matched, the command ends before the output folder is made.
        if (blocks.empty()) {
            return ExitFailed;
        }
    }

    // The folder is made when missing; what stands there instead (a link
    // to nothing, a file, a FIFO) is named in the message.
    std::error_code ec;
    // ec is not tested at once: whether the folder can be used is decided by Open, and ec serves
    // only to word the message.
    std::filesystem::create_directories(options.folder, ec);
    OutputFolder folder;
    FileError folderError;
    if (!folder.Open(options.folder, folderError)) {
        // Nothing there, not even a link, and none could be made: why not.
        std::error_code linkError;
        // A link to nothing also gives ENOENT, so is_symlink is what sends that case to the
        // "Cannot use" message.
        const bool notMade = ec && folderError.Code == ENOENT &&
                             !std::filesystem::is_symlink(options.folder, linkError);
        Diagnostics::Error(notMade ? "Cannot make the output folder \"" + options.folder +
                                         "\": " + ec.message() + "."
                                   : "Cannot use \"" + options.folder +
                                         "\" as the output folder: " + folderError.Text + ".");
        return ExitFailed;
    }
    // Opening the folder was only a test; the plan below is given its path.
    folder.Close();
    BatchPlan plan;
    if (!BatchPlan::Make(archive.Tables(), blocks, options.folder, plan, error)) {
        Diagnostics::Error(error);
        return ExitFailed;
    }
    // The room is checked for --all only; a list of chosen blocks goes ahead without it.
    if (options.all && !options.force && !BatchRoom::Check(plan, options.overwrite, error)) {
        Diagnostics::Error(error + " --force writes anyway.");
        return ExitFailed;
    }

    TerminalProgress progress(TerminalProgress::DrawsOnStandardError());
    const BatchSummary summary =
        BatchExtract::Run(plan, archive.Tables(), options.buffer, options.overwrite, progress);
    std::printf("%s\n", summary.CountsLine(options.folder).c_str());
    // printf may only fill the buffer, so the flush brings out a closed pipe or a full disk, and
    // ferror an error from an earlier write. Returning here also leaves the manifest unwritten.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        Diagnostics::Error(
            "Cannot write the summary to standard output: " + StdioFile::SystemText(errno) + ".");
        return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitFailed;
    }

    // Aborted can be set without a signal; ExitStatus would then be 128 + 0, so ExitInterrupted
    // (130) is returned instead.
    if (Interrupt::Requested() || summary.Aborted) {
        Diagnostics::Error("Extraction was aborted by user.");
        return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitInterrupted;
    }
    if (!options.manifest.empty()) {
        // The manifest needs a file for each block, so any shortfall withholds it, even when
        // Failed is 0: 10 planned and 9 extracted reports 1 and exits with 1.
        if (summary.Extracted != summary.Planned) {
            Diagnostics::Error("The manifest was not written, since " +
                               std::to_string(summary.Planned - summary.Extracted) +
                               " of the blocks were not extracted.");
            return ExitFailed;
        }
        if (!WriteManifest(options, plan, manifest, error)) {
            Diagnostics::Error(error);
            return ExitFailed;
        }
    }
    return summary.Failed > 0 || missing ? ExitFailed : ExitOk;
}

} // namespace korvex::cli
