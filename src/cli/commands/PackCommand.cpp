/*
 * Writes a new archive from a manifest and the block files it lists. Run parses the manifest,
 * opens the listed files in manifest order, lets the manifest turn them into a RewritePlan, and
 * passes that plan to ReportRewrite together with the paths it was read from. The output path is
 * not acted on until every input has been opened and the plan stands.
 */
#include "cli/commands/PackCommand.h"

#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/ManifestJson.h"
#include "cli/output/Diagnostics.h"
#include "cli/output/ReportRewrite.h"

#include "operations/rewrite/ArchiveManifest.h"

#include "io/PosixFile.h"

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
    // The lambda's copy of the shared pointer keeps the Options alive: the parser writes into them
    // after Add has returned.
    return {command, nullptr, [options] { return Run(*options); }};
}

int PackCommand::Run(const Options& options) {
    Interrupt::Install();
    std::string error;
    std::string text;
    {
        PosixFile file;
        if (!file.OpenForReading(options.manifest, error) || !file.ReadAll(text, error)) {
            return Fail("Cannot read \"" + options.manifest + "\": " + error + ".");
        }
    }
    ArchiveManifest manifest;
    if (!ManifestJson::Read(text, manifest, error)) {
        return Fail("\"" + options.manifest + "\" is not a manifest: " + error + ".");
    }

    // Block files are found relative to the manifest's folder, not the working directory: for
    // sets/a.json, a File of 1.bin gives sets/1.bin. An absolute File replaces the folder.
    const std::filesystem::path folder = std::filesystem::path(options.manifest).parent_path();
    // files owns the open files and opened lends them out in the same order. Holding them by
    // unique_ptr keeps each address fixed while the vector grows.
    std::vector<std::unique_ptr<PosixFile>> files;
    std::vector<PosixFile*> opened;
    std::vector<std::string> sources = {options.manifest};
    for (const ArchiveManifest::Block& block : manifest.Blocks) {
        const std::string path = (folder / block.File).string();
        auto file = std::make_unique<PosixFile>();
        if (!file->OpenForReading(path, error)) {
            return Fail("Cannot read \"" + path + "\" (block " + std::to_string(block.Number) +
                        "): " + error + ".");
        }
        opened.push_back(file.get());
        files.push_back(std::move(file));
        sources.push_back(path);
    }

    RewritePlan plan;
    std::vector<std::string> names;
    if (!manifest.Plan(opened, plan, names, error)) {
        return Fail(error);
    }
    const std::string summary = options.output + ": " + std::to_string(manifest.Blocks.size()) +
                                " blocks, " + std::to_string(plan.NewSize()) + " bytes\n";
    return ReportRewrite(plan, names, options.output, options.overwrite, sources, summary, Fail);
}

} // namespace korvex::cli
