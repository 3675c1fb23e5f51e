/*
 * Turns BLOCK=FILE arguments into a rewrite plan for an existing archive. Run loads the archive's
 * tables, resolves each argument to one block number, makes an ArchivePiece of its file or of the
 * converted data, and combines these with one piece covering the whole old archive. The plan, the
 * old block names and the source paths then go to ReportRewrite. The files opened along the way
 * stay in local variables until that call returns, since the pieces were made from them.
 */
#include "cli/rewrite/ReplaceCommand.h"

#include "cli/BlockSelector.h"
#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/LoadedArchive.h"
#include "cli/output/Diagnostics.h"
#include "cli/output/ReportRewrite.h"
#include "cli/rewrite/ConvertedPiece.h"

#include "format/ArchiveFile.h"
#include "format/Cp1252Utf8.h"
#include "operations/rewrite/RewritePlan.h"

#include "io/PosixFile.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <set>

namespace korvex::cli {

namespace {

// The one block an argument names: a number, or an exact name that only one
// block has.
bool OneBlock(const BlockTables& tables, int32_t rows, const std::string& argument, int32_t& block,
              std::string& error) {
    // An argument that counts as a number is not looked up as a name, so a block whose name is
    // "12" is reached by its own number alone.
    if (BlockSelector::IsNumber(argument)) {
        const int64_t number = BlockSelector::NumberOf(argument);
        // Checked while still 64 bits wide, so the narrowing below cannot change the value.
        if (number < 1 || number > rows) {
            error = "there is no block " + argument + " (the archive lists " +
                    std::to_string(rows) + ")";
            return false;
        }
        block = static_cast<int32_t>(number);
        return true;
    }
    // The scan goes on after the first hit, so that the message for a shared name can list the
    // numbers to choose from, such as "3, 17".
    std::vector<int32_t> blocks;
    for (int32_t candidate = 1; candidate <= rows; ++candidate) {
        // The table's names are Windows-1252 and the argument is compared as UTF-8, so the name is
        // converted first. The match is exact, case included.
        if (Cp1252ToUtf8(tables.NameOf(candidate)) == argument) {
            blocks.push_back(candidate);
        }
    }
    if (blocks.empty()) {
        error = "no block is named \"" + argument + "\"";
        return false;
    }
    if (blocks.size() > 1) {
        std::string numbers;
        for (const int32_t number : blocks) {
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
        }
        error = "\"" + argument + "\" names " + std::to_string(blocks.size()) + " blocks (" +
                numbers + "); give one block number";
        return false;
    }
    block = blocks.front();
    return true;
}

int Fail(const std::string& error) {
    Diagnostics::Error(error);
    // A failure that comes after a Ctrl-C ends with the interrupt's status, whatever the message
    // says.
    return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitFailed;
}

} // namespace

Subcommand ReplaceCommand::Add(CLI::App& app) {
    auto options = std::make_shared<Options>();
    CLI::App* command = app.add_subcommand(
        "replace", "Write a new archive with blocks' data taken from files (the archive is only "
                   "read)");
    command->add_option("ARCHIVE", options->archive, "The archive file")->required();
    command->add_option("BLOCK=FILE", options->replacements,
                        "A block number or exact name, '=', and the file holding its new data");
    // Without expected(1), an option filling a vector would also take the plain BLOCK=FILE
    // arguments that follow it. TakeAll keeps the value of each repeated --convert.
    command
        ->add_option("--convert", options->conversions,
                     "A picture, palette or sound block, '=', and a PNG or WAV file converted "
                     "into the block's own format")
        ->type_name("BLOCK=FILE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command->add_option("-o,--output", options->output, "The new archive")->required();
    command->add_flag("--overwrite", options->overwrite, "Replace an existing file at NEW");
    auto validate = [options] {
        // Either kind alone is enough, so neither option is marked required and this check covers
        // both.
        if (options->replacements.empty() && options->conversions.empty()) {
            throw CLI::RequiredError("BLOCK=FILE or --convert");
        }
        std::vector<std::string> all = options->replacements;
        all.insert(all.end(), options->conversions.begin(), options->conversions.end());
        for (const std::string& replacement : all) {
            // The first '=' splits: "5=a=b.bin" is block 5 and file "a=b.bin", while "5", "=x" and
            // "5=" are turned down. A block whose name holds '=' therefore has to be given by
            // number.
            const std::size_t equals = replacement.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == replacement.size()) {
                throw CLI::ValidationError("BLOCK=FILE",
                                           "\"" + replacement + "\" is not BLOCK=FILE");
            }
        }
    };
    return {command, validate, [options] { return Run(*options); }};
}

int ReplaceCommand::Run(const Options& options) {
    Interrupt::Install();
    LoadedArchive archive;
    std::string error;
    if (!archive.Load(options.archive, error)) {
        return Fail(error);
    }
    PosixFile source;
    FileError failure;
    if (!source.OpenForReading(options.archive, failure)) {
        return Fail("Cannot read \"" + options.archive + "\": " + failure.Text + ".");
    }

    std::vector<std::unique_ptr<PosixFile>> files;
    std::vector<RewritePlan::Replacement> replacements;
    std::vector<std::string> sources = {options.archive};
    std::set<int32_t> seen;
    // Each BLOCK=FILE of both kinds, the converted ones last.
    std::vector<std::pair<std::string, bool>> given;
    for (const std::string& replacement : options.replacements) {
        given.emplace_back(replacement, false);
    }
    for (const std::string& conversion : options.conversions) {
        given.emplace_back(conversion, true);
    }
    ArchiveFile opened;
    for (const auto& [replacement, convert] : given) {
        // Relies on validate having found an '='. With npos, equals + 1 would wrap to 0 and the
        // whole argument would become the path.
        const std::size_t equals = replacement.find('=');
        const std::string argument = replacement.substr(0, equals);
        const std::string path = replacement.substr(equals + 1);
        int32_t block = 0;
        if (!OneBlock(archive.Tables(), archive.Rows(), argument, block, error)) {
            return Fail(error);
        }
        // The set holds resolved numbers, so a block given once by number and once by name is
        // caught, as is one both replaced and converted.
        if (!seen.insert(block).second) {
            return Fail("block " + std::to_string(block) + " is given more than once");
        }
        auto file = std::make_unique<PosixFile>();
        if (!file->OpenForReading(path, failure)) {
            return Fail("Cannot read \"" + path + "\": " + failure.Text + ".");
        }
        if (convert) {
            const std::string& archivePath = archive.Tables().ArchivePath.empty()
                                                 ? options.archive
                                                 : archive.Tables().ArchivePath;
            // Opened at the first conversion and reused for later ones; a run with plain
            // replacements only does not open it.
            if (!opened.IsOpen() && !opened.Open(archivePath, failure)) {
                return Fail("Cannot read \"" + options.archive + "\": " + failure.Text + ".");
            }
            std::string converted;
            if (!ConvertedPiece::Make(opened, archive.Tables(), block, path, converted, error)) {
                return Fail(error);
            }
            replacements.push_back({block, ArchivePiece::FromBytes(std::move(converted))});
        } else {
            replacements.push_back({block, ArchivePiece::FromFile(*file, 0, file->Size())});
        }
        // Only the pointer moves. The PosixFile stays where it is, so growth of the vector does
        // not disturb an object that a piece was made from.
        files.push_back(std::move(file));
        sources.push_back(path);
    }

    const std::vector<ArchivePiece> content = {ArchivePiece::FromFile(source, 0, source.Size())};
    RewritePlan plan;
    if (!RewritePlan::Make(RewritePlan::PlacesOf(archive.Tables()), content, replacements, plan,
                           error)) {
        return Fail(error);
    }
    std::vector<std::string> names;
    for (const BlockPlace& place : plan.Old()) {
        names.push_back(place.Name);
    }

    const std::string summary = options.output + ": " + std::to_string(archive.Rows()) +
                                " blocks, " + std::to_string(replacements.size()) + " replaced, " +
                                std::to_string(plan.NewSize()) + " bytes\n";
    return ReportRewrite(plan, names, options.output, options.overwrite, sources, summary, Fail);
}

} // namespace korvex::cli
