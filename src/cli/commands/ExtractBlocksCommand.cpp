/*
 * Extracts selected blocks, or the whole archive, into a folder and can also write a manifest for
 * packing them again. Run takes the steps in an order that finds refusals early: load, describe
 * for the manifest, choose the blocks, check the room, make the folder, plan, check the room
 * again, write, and write the manifest last. A dry run branches off before anything is made and
 * works out names from the same kind of plan. With --convert the work is split between
 * ConvertedExtraction and BatchExtract, and their counts are joined in one summary.
 */
#include "cli/commands/ExtractBlocksCommand.h"

#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/LoadedArchive.h"
#include "cli/ManifestJson.h"
#include "cli/commands/ConvertedExtraction.h"
#include "cli/output/Diagnostics.h"
#include "cli/output/TerminalProgress.h"

#include "operations/batch/BatchExtract.h"
#include "operations/batch/BatchPlan.h"
#include "operations/batch/BatchRoom.h"
#include "operations/rewrite/RewriteRun.h"

#include "io/output/NewFile.h"
#include "io/output/OutputFolder.h"
#include "io/output/StdioFile.h"

#include <cerrno>
#include <sys/resource.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>

namespace korvex::cli {

namespace {

// The nearest folder that exists on the way to path (path itself when it
// is one); empty when none can be found.
std::string NearestFolder(const std::string& path) {
    namespace fs = std::filesystem;
    // Walks upward from the absolute path: when just "/data" exists, "/data/a/b" leads to
    // "/data/a" and then to "/data", which is returned. A relative path is taken from the current
    // folder.
    std::error_code ec;
    fs::path current = fs::absolute(path, ec);
    if (ec) {
        return {};
    }
    for (;;) {
        if (fs::is_directory(current, ec)) {
            return current.string();
        }
        // The parent of the root is the root itself, so without this test the loop would never end
        // there.
        if (!current.has_relative_path()) {
            return {};
        }
        current = current.parent_path();
    }
}

namespace fs = std::filesystem;

// The batch's writers keep complete files open while they wait for their
// turn to be named, up to half the descriptors the process may open: a soft
// limit below DescriptorsWanted is raised toward it, within the hard limit.
constexpr rlim_t DescriptorsWanted = 4096;

void RaiseDescriptorLimit() {
    struct rlimit limit {};
    // A soft limit that is already high enough is left alone, so this never lowers it.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= DescriptorsWanted) {
        return;
    }
    // With a soft limit of 1024, a hard limit of 2048 gives 2048 and a hard limit of 524288 gives
    // 4096. Going above the hard limit would make setrlimit refuse the whole change.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY
                         ? DescriptorsWanted
                         : std::min<rlim_t>(DescriptorsWanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit); // best effort: fewer files wait otherwise
}

// Prints what the extraction would do with each planned block, and a count;
// nothing is made or written, not even the folder.
bool DryRun(const BlockTables& tables, const std::vector<int32_t>& blocks,
            const ExtractOptions& options) {
    std::error_code ec;
    const bool folderExists = fs::is_directory(options.folder, ec);
    // symlink_status looks at the entry itself, so a link to nothing counts as something in the
    // way, just like a plain file. A path with nothing at it passes and is reported below as a
    // folder to be made.
    if (!folderExists && fs::exists(fs::symlink_status(options.folder, ec))) {
        Diagnostics::Error("The folder \"" + options.folder + "\" does not exist.");
        return false;
    }
    // The plan of the real run; a folder still to be made holds nothing yet.
    BatchPlan plan;
    std::string error;
    // The plan is made against the current folder when the real one is still missing. The paths
    // printed below come from options.folder, so the "." does not show.
    if (!BatchPlan::Make(tables, blocks, folderExists ? options.folder : ".", plan, error)) {
        Diagnostics::Error(error);
        return false;
    }
    std::vector<int32_t> converted;
    if (options.convert && !ConvertedExtraction::Rename(plan, tables, converted, error)) {
        Diagnostics::Error(error);
        return false;
    }
    auto pathOf = [&options](const std::string& name) {
        return (fs::path(options.folder) / name).string();
    };
    // Files count as existing only when the folder does, so nothing is reported as skipped or
    // replaced for a folder that is still to be made.
    auto exists = [&](const std::string& name) {
        return folderExists && BatchPlan::Exists(pathOf(name));
    };
    if (!folderExists) {
        std::printf("would make the folder %s\n", options.folder.c_str());
    }
    int written = 0;
    int skipped = 0;
    for (BatchItem& item : plan.Items()) {
        // A negative size is shown as 0 bytes.
        const std::string what = "block " + std::to_string(item.BlockNumber) + " (" +
                                 std::to_string(std::max(item.Size, 0)) + " bytes)";
        if (!exists(item.FileName)) {
            std::printf("would write %s to %s\n", what.c_str(), pathOf(item.FileName).c_str());
            ++written;
        } else if (options.overwrite == OverwriteMode::Never) {
            std::printf("would skip %s: %s exists\n", what.c_str(), pathOf(item.FileName).c_str());
            ++skipped;
        } else if (options.overwrite == OverwriteMode::Always) {
            std::printf("would replace %s with %s\n", pathOf(item.FileName).c_str(), what.c_str());
            ++written;
        } else {
            const std::string taken = item.FileName;
            // Claim gets the same test for existing files as the branch above, and the result is
            // stored in the item because pathOf is asked for the new name next.
            item.FileName = plan.Names().Claim(item.FileName, exists);
            std::printf("would write %s to %s (%s exists)\n", what.c_str(),
                        pathOf(item.FileName).c_str(), taken.c_str());
            ++written;
        }
    }
    std::printf("Dry run: %d would be written, %d skipped; nothing was written.\n", written,
                skipped);
    // printf buffers its output, so a failed write may not show before this flush; the caller
    // turns false into a failed exit status.
    return std::fflush(stdout) == 0;
}

// The archive without its data, or false with the reason it cannot be.
bool Describe(const ExtractOptions& options, const BlockTables& tables, ArchiveManifest& manifest,
              std::string& error) {
    PosixFile archive;
    FileError failure;
    if (!archive.OpenForReading(options.archive, failure)) {
        error = "Cannot read \"" + options.archive + "\": " + failure.Text + ".";
        return false;
    }
    if (!ArchiveManifest::Describe(tables, archive, manifest, error)) {
        return false;
    }
    // Checked before a single block is extracted, so a manifest path that is refused ends the
    // command at once and not after a long run.
    return RewriteRun::CheckTarget(options.manifest, options.overwrite == OverwriteMode::Always,
                                   {options.archive}, error);
}

// Writes the manifest of a complete extraction, each file named relative to
// the manifest's folder.
bool WriteManifest(const ExtractOptions& options, const BatchPlan& plan, ArchiveManifest& manifest,
                   std::string& error) {
    namespace fs = std::filesystem;
    // Both this path and each file's are made absolute and normalized, since lexically_relative
    // compares them part by part without looking at the disk. With the manifest at /out/m.json,
    // /out/files/a.txt becomes files/a.txt.
    const fs::path base = fs::absolute(options.manifest).parent_path().lexically_normal();
    for (const BatchItem& item : plan.Items()) {
        const fs::path file = fs::absolute(plan.PathOf(item.FileName)).lexically_normal();
        // Block numbers start at 1 and the vector at 0, so block 1 is entry 0. at() throws on a
        // number outside the manifest instead of writing past its end.
        manifest.Blocks.at(static_cast<std::size_t>(item.BlockNumber - 1)).File =
            file.lexically_relative(base).string();
    }
    const std::string text = ManifestJson::Write(manifest, fs::path(options.archive).filename());
    NewFile output;
    FileError reason;
    // Each step runs only if the one before it succeeded, so reason belongs to the first failure,
    // and Commit is not reached after an incomplete write.
    if (!output.Open(options.manifest, options.overwrite == OverwriteMode::Always, reason) ||
        !output.File().Write(text.data(), text.size(), reason) || !output.Commit(reason)) {
        error = "Cannot write the manifest \"" + options.manifest + "\": " + reason.Text + ".";
        return false;
    }
    return true;
}

// extract --convert: the blocks that convert first, then the others as
// they are, under one summary.
BatchSummary ExtractConverted(BatchPlan& plan, const BlockTables& tables,
                              const ExtractOptions& options, TerminalProgress& progress) {
    BatchSummary summary;
    // Set from the whole plan once; the counts of both parts are added up against it.
    summary.Planned = static_cast<int>(plan.Items().size());
    std::vector<int32_t> converted;
    std::string error;
    if (!ConvertedExtraction::Rename(plan, tables, converted, error)) {
        // Without the archive no block can be converted or copied, so the whole plan counts as
        // failed, with one entry to explain it. Its block number 0 belongs to no block, since
        // numbering starts at 1.
        summary.Failed = summary.Planned;
        summary.Failures.push_back({0, std::string(), error});
        return summary;
    }
    // Run takes a plain function pointer, which works because the lambda captures nothing. It adds
    // to the summary directly and may change file names in the plan.
    ConvertedExtraction::Run(
        plan, tables, converted, options.overwrite, progress, [] { return Interrupt::Requested(); },
        summary);
    // What Rename did not list is left for the plain extraction, in plan order.
    std::vector<int32_t> plain;
    for (const BatchItem& item : plan.Items()) {
        if (std::find(converted.begin(), converted.end(), item.BlockNumber) == converted.end()) {
            plain.push_back(item.BlockNumber);
        }
    }
    // After an abort the plain blocks must not be started, and without plain blocks there is
    // nothing to plan.
    if (summary.Aborted || plain.empty()) {
        return summary;
    }
    BatchPlan rest;
    if (!BatchPlan::Make(tables, plain, plan.Folder(), rest, error)) {
        summary.Failed += static_cast<int>(plain.size());
        summary.Failures.push_back({0, std::string(), error});
        return summary;
    }
    const BatchSummary plainSummary = BatchExtract::Run(
        rest, tables, options.buffer, options.overwrite, progress, &progress, options.jobs);
    // The plain run has a summary of its own, so its numbers are added one by one. Planned is left
    // out, as it already covers these blocks. Aborted can be assigned, because it is known to be
    // false at this point.
    summary.Extracted += plainSummary.Extracted;
    summary.Skipped += plainSummary.Skipped;
    summary.Failed += plainSummary.Failed;
    summary.Aborted = plainSummary.Aborted;
    summary.BytesWritten += plainSummary.BytesWritten;
    for (const BatchFailure& failure : plainSummary.Failures) {
        // Both parts share one limit on the failures kept, while Failed has already been raised by
        // the full count.
        if (summary.Failures.size() < BatchSummary::KeptFailures) {
            summary.Failures.push_back(failure);
        }
    }
    return summary;
}

} // namespace

Subcommand ExtractBlocksCommand::Add(CLI::App& app) {
    struct Arguments {
        ExtractOptions options;
        std::string overwrite = "never";
    };
    auto arguments = std::make_shared<Arguments>();
    // Refers into the shared object, so the parser writes to the same fields that validate and run
    // read later through their copies of the pointer.
    ExtractOptions& extract = arguments->options;
    CLI::App* command = app.add_subcommand(
        "extract", "Extract blocks to files named after the blocks, in a folder");
    command->add_option("ARCHIVE", extract.archive, "The archive file")->required();
    // Has to come before the get_option("--name") below, which throws when no such option has been
    // added yet.
    CLI::Option* blocks = extract.selection.AddTo(*command);
    CLI::Option* all = command->add_flag("--all", extract.all, "Extract every block");
    all->excludes(blocks);
    all->excludes(command->get_option("--name"));
    command->add_flag("-n,--dry-run", extract.dryRun,
                      "Tell what would be written where, and what skipped; write nothing");
    command
        ->add_option("-o,--output", extract.folder, "The folder for the files (made when missing)")
        ->capture_default_str();
    command
        ->add_option("--overwrite", arguments->overwrite,
                     "An existing file: never (skip the block and say so), always (replace "
                     "it) or rename (write under the next free name)")
        ->check(CLI::IsMember({"never", "always", "rename"}))
        ->capture_default_str();
    // Skips both room checks in Run. They are made with --all only, so the option changes nothing
    // for a selection of blocks.
    command->add_flag("--force", extract.force,
                      "Write even when the files will not fit into the free space of the "
                      "output folder's file system (checked with --all)");
    command
        ->add_option("-j,--jobs", extract.jobs,
                     "Files written at once, each by a thread of its own (default: the cores "
                     "available, at most 4); the names, messages and summary are the same for "
                     "any number")
        ->check(CLI::Range(1, 64));
    command->add_option("--buffer", extract.buffer, "Bytes copied per piece")
        ->check(CLI::Range(int32_t{1}, std::numeric_limits<int32_t>::max()))
        ->capture_default_str();
    command
        ->add_option("--manifest", extract.manifest,
                     "With --all: also write a manifest from which pack writes the archive again")
        ->needs(all);
    command->add_flag("--convert", extract.convert,
                      "Pictures and palettes as PNG, sounds as WAV; other blocks as they are");

    // Holds the rules that are checked once the options have been parsed. Thrown as a
    // ValidationError, they are handled like the parser's own errors.
    auto validate = [arguments] {
        if (!arguments->options.all && arguments->options.selection.Empty()) {
            throw CLI::ValidationError("extract", "name the blocks to extract, or give --all");
        }
        if (arguments->options.convert && !arguments->options.manifest.empty()) {
            throw CLI::ValidationError("extract",
                                       "--convert cannot be used with --manifest: pack needs the "
                                       "blocks' own bytes");
        }
    };
    auto run = [arguments] {
        // at() cannot miss here: the text is either the default "never" or one of the three words
        // that IsMember let through. A new mode has to be added in both places.
        static const std::map<std::string, OverwriteMode> modes = {
            {"never", OverwriteMode::Never},
            {"always", OverwriteMode::Always},
            {"rename", OverwriteMode::Rename}};
        arguments->options.overwrite = modes.at(arguments->overwrite);
        return Run(arguments->options);
    };
    return {command, validate, run};
}

// Returns ExitFailed when anything asked for was not delivered, and the interrupt's own status
// when a Ctrl-C was seen. The handler is installed first so that loading the directory can be
// interrupted as well.
int ExtractBlocksCommand::Run(const ExtractOptions& options) {
    Interrupt::Install();
    RaiseDescriptorLimit();
    LoadedArchive archive;
    std::string error;
    if (!archive.Load(options.archive, error)) {
        Diagnostics::Error(error);
        return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitFailed;
    }

    ArchiveManifest manifest;
    // Done before the block selection and the dry run, so a manifest that cannot be made is
    // reported there too, and while the output folder is still untouched.
    if (!options.manifest.empty() && !Describe(options, archive.Tables(), manifest, error)) {
        Diagnostics::Error(error);
        return ExitFailed;
    }

    // Set when part of the selection matched no block. The blocks that were found are still
    // extracted, and the flag then turns the final status into a failure.
    bool missing = false;
    std::vector<int32_t> blocks;
    if (options.all) {
        for (int32_t block = 1; block <= archive.Rows(); ++block) {
            blocks.push_back(block);
        }
    } else {
        blocks = options.selection.Resolve(archive.Tables(), archive.Rows(), missing);
        if (blocks.empty()) {
            return ExitFailed;
        }
    }
    if (options.dryRun) {
        // DryRun stands first in the condition, so the listing is printed even when part of the
        // selection is missing.
        return DryRun(archive.Tables(), blocks, options) && !missing ? ExitOk : ExitFailed;
    }

    // A folder still to be made holds nothing yet: the room for every file
    // is checked on the file system of the folder it will be made in,
    // before it is made, so that a refusal leaves nothing behind.
    std::error_code ec;
    if (options.all && !options.force &&
        !std::filesystem::exists(std::filesystem::symlink_status(options.folder, ec))) {
        const std::string existing = NearestFolder(options.folder);
        BatchPlan probe;
        // Always is passed instead of the chosen mode, since a file of the same name in this
        // parent folder says nothing about the folder to be made.
        if (!existing.empty() &&
            BatchPlan::Make(archive.Tables(), blocks, existing, probe, error)) {
            if (options.convert) {
                ConvertedExtraction::Estimate(probe, archive.Tables());
            }
            if (!BatchRoom::Check(probe, OverwriteMode::Always, error)) {
                Diagnostics::Error(error + " --force writes anyway.");
                return ExitFailed;
            }
        }
        // A plan that could not be made here is not fatal and may have left its text in error. The
        // real plan below meets the same problem again and reports it.
        error.clear();
    }

    // The folder is made when missing; what stands there instead (a link
    // to nothing, a file, a FIFO) is named in the message.
    std::filesystem::create_directories(options.folder, ec);
    // The result of making the folder is not tested on its own: opening it is the real test, and
    // ec serves just to explain a failure. A folder that was there already leaves ec clear.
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
    // Opened to prove that it can be used; the steps below are given the path and not this handle.
    folder.Close();
    BatchPlan plan;
    if (!BatchPlan::Make(archive.Tables(), blocks, options.folder, plan, error)) {
        Diagnostics::Error(error);
        return ExitFailed;
    }
    // Converted, a block takes what its decoded pictures and sound take.
    BatchPlan estimated;
    // Estimate changes names and sizes, so it works on a copy. In the plan itself the names must
    // stay as they are for Rename, and the sizes remain the blocks' own for the progress total.
    if (options.all && !options.force && options.convert) {
        estimated = plan;
        ConvertedExtraction::Estimate(estimated, archive.Tables());
    }
    // Covers a folder that existed before, which the check above leaves out, and uses the chosen
    // mode because files may already stand there.
    if (options.all && !options.force &&
        !BatchRoom::Check(options.convert ? estimated : plan, options.overwrite, error)) {
        Diagnostics::Error(error + " --force writes anyway.");
        return ExitFailed;
    }

    // Negative sizes add nothing. When the sum is 0, as with empty blocks alone, progress is
    // counted in blocks, since a total of 0 bytes could not show any advance.
    int64_t bytes = 0;
    for (const BatchItem& item : plan.Items()) {
        bytes += item.Size > 0 ? item.Size : 0;
    }
    BatchSummary summary;
    {
        // The inner scope ends the progress display before the summary is printed, so the two do
        // not mix on a terminal.
        TerminalProgress progress(TerminalProgress::DrawsOnStandardError(),
                                  bytes > 0 ? TerminalProgress::Units::Bytes
                                            : TerminalProgress::Units::Blocks);
        if (!options.convert) {
            summary = BatchExtract::Run(plan, archive.Tables(), options.buffer, options.overwrite,
                                        progress, &progress, options.jobs);
        } else {
            summary = ExtractConverted(plan, archive.Tables(), options, progress);
        }
    }
    std::printf("%s\n", summary.CountsLine(options.folder).c_str());
    // The flush brings out errors held back by buffering, and ferror catches one from an earlier
    // write that the flush alone would not report.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        Diagnostics::Error(
            "Cannot write the summary to standard output: " + StdioFile::SystemText(errno) + ".");
        return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitFailed;
    }

    // Either sign is enough: a Ctrl-C after the last block still counts as an abort, and an
    // aborted summary without a Ctrl-C gets ExitInterrupted.
    if (Interrupt::Requested() || summary.Aborted) {
        Diagnostics::Error("Extraction was aborted by user.");
        return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitInterrupted;
    }
    if (!options.manifest.empty()) {
        // Skipped blocks count against the manifest as failed ones do, because the file on disk
        // may not hold the block's bytes. With 10 planned, 1 skipped and 1 failed, the message
        // speaks of 2 blocks.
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
    // Skipped blocks alone do not make the command fail; a failed block or an unmatched part of
    // the selection does.
    return summary.Failed > 0 || missing ? ExitFailed : ExitOk;
}

} // namespace korvex::cli
