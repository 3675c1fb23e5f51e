/*
 * Builds an archive from a manifest: reads and parses it, looks at each file it names, lets the
 * manifest turn the resulting pieces into a rewrite plan, and hands plan, names and source paths
 * to ReportRewrite. An error before that last step ends the command through Fail, with no output
 * begun. The ManifestFile objects that the pieces were made from are kept alive until the write is
 * over.
 */
#include "cli/rewrite/PackCommand.h"

#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/ManifestFile.h"
#include "cli/ManifestJson.h"
#include "cli/output/Diagnostics.h"
#include "cli/output/ReportRewrite.h"

#include "operations/rewrite/ArchiveManifest.h"

#include "io/PosixFile.h"
#include "io/ReadFolder.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>

namespace korvex::cli {

namespace {

int Fail(const std::string& error) {
    Diagnostics::Error(error);
    return ExitFailed;
}

} // namespace

Subcommand PackCommand::Add(CLI::App& app) {
    auto options = std::make_shared<Options>();
    CLI::App* command = app.add_subcommand(
        "pack", "Write an archive from a manifest of extract --manifest and the blocks' files");
    command->add_option("MANIFEST", options->manifest, "The manifest")->required();
    command->add_option("-o,--output", options->output, "The new archive")->required();
    command->add_flag("--overwrite", options->overwrite, "Replace an existing file at NEW");
    command->add_flag("--allow-outside", options->allowOutside,
                      "Read block files that lie outside the manifest's folder (an absolute "
                      "name, a .. part, a link leading out)");
    // The parser fills the options and the lambda reads them after parsing. Capturing the shared
    // pointer by value keeps them alive once Add has returned.
    return {command, nullptr, [options] { return Run(*options); }};
}

int PackCommand::Run(const Options& options) {
    Interrupt::Install();
    std::string error;
    std::string text;
    {
        // The inner block ends this PosixFile as soon as the manifest's text is in memory.
        PosixFile file;
        FileError failure;
        if (!file.OpenForReading(options.manifest, failure) || !file.ReadAll(text, failure)) {
            return Fail("Cannot read \"" + options.manifest + "\": " + failure.Text + ".");
        }
    }
    ArchiveManifest manifest;
    if (!ManifestJson::Read(text, manifest, error)) {
        return Fail("\"" + options.manifest + "\" is not a manifest: " + error + ".");
    }

    // Every file is looked at before anything is written: where it lies and
    // what it is. None is kept open; each is opened again while its block
    // is written and read back.
    const std::filesystem::path folder = std::filesystem::path(options.manifest).parent_path();
    ReadFolder files;
    FileError folderError;
    if (!files.Open(folder.string(), folderError)) {
        return Fail("Cannot open the folder of \"" + options.manifest + "\": " + folderError.Text +
                    ".");
    }
    std::vector<std::unique_ptr<ManifestFile>> sourceFiles;
    std::vector<ArchivePiece> contents;
    // The manifest counts as a source as well, hence the + 1 in the reserve below.
    std::vector<std::string> sources = {options.manifest};
    sourceFiles.reserve(manifest.Blocks.size());
    contents.reserve(manifest.Blocks.size());
    sources.reserve(manifest.Blocks.size() + 1);
    LookFolder looked;
    for (const ArchiveManifest::Block& block : manifest.Blocks) {
        // With the manifest "set/list.json", the block file "a.bin" gives "set/a.bin", while an
        // absolute name replaces the folder, as operator/ of std::filesystem does. This path
        // serves the messages and the list of sources; the look itself goes through files with the
        // name as the manifest has it.
        const std::string path = (folder / block.File).string();
        auto file =
            std::make_unique<ManifestFile>(files, block.File, !options.allowOutside, block.Number);
        switch (file->Look(error, looked)) {
        case ReadFolder::Result::Opened:
            break;
        case ReadFolder::Result::Outside:
            return Fail("Cannot read \"" + block.File + "\" (block " +
                        std::to_string(block.Number) + "): " + error +
                        "; the files of a manifest must lie in its folder (--allow-outside "
                        "lifts that).");
        case ReadFolder::Result::Failed:
            return Fail("Cannot read \"" + path + "\" (block " + std::to_string(block.Number) +
                        "): " + error + ".");
        }
        // The piece is made from the object, not from the pointer: the ManifestFile stays at its
        // address when its unique_ptr moves into sourceFiles.
        contents.push_back(ArchivePiece::FromSource(*file, file->Size()));
        sourceFiles.push_back(std::move(file));
        sources.push_back(path);
    }

    RewritePlan plan;
    std::vector<std::string> names;
    if (!manifest.Plan(contents, plan, names, error)) {
        return Fail(error);
    }
    const std::string summary = options.output + ": " + std::to_string(manifest.Blocks.size()) +
                                " blocks, " + std::to_string(plan.NewSize()) + " bytes\n";
    return ReportRewrite(plan, names, options.output, options.overwrite, sources, summary, Fail);
}

} // namespace korvex::cli
