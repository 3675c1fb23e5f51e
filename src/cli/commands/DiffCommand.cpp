/*
 * Compares two archives, or an archive with a folder, prints the differences and answers with an
 * exit status in the style of diff. Each path is opened as a Side, which hides whether it is a
 * folder or a loaded archive; ArchiveDiff pairs and compares the two, and DiffPrinter writes the
 * result as JSON or text. Block texts for a patch are read again through a callback while the text
 * is printed. Errors met on the way do not stop the output, but they decide the exit status.
 */
#include "cli/commands/DiffCommand.h"

#include "cli/Interrupt.h"
#include "cli/LoadedArchive.h"
#include "cli/output/Diagnostics.h"
#include "cli/output/DiffPrinter.h"

#include "operations/compare/ArchiveDiff.h"
#include "operations/compare/EntryReader.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <sys/stat.h>

namespace korvex::cli {

namespace {

// stat follows links, so a link to a folder counts as a folder. A path that does not exist gives
// false and is then opened as an archive, where the failure is reported.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// One side's archive (its directory loaded) or folder.
struct Side {
    // Kept beside side so that the tables and the DiffSide made from them live equally long.
    LoadedArchive archive;
    DiffSide side;

    bool Open(const std::string& path, bool otherIsFolder) {
        std::string error;
        if (IsFolder(path)) {
            if (!DiffSide::OfFolder(path, side, error)) {
                Diagnostics::Error(error);
                return false;
            }
            return true;
        }
        if (!archive.Load(path, error)) {
            Diagnostics::Error(error);
            return false;
        }
        side = DiffSide::OfArchive(archive.Tables(), archive.Rows(), otherIsFolder);
        return true;
    }
};

} // namespace

Subcommand DiffCommand::Add(CLI::App& app) {
    auto options = std::make_shared<Options>();
    CLI::App* diff = app.add_subcommand(
        "diff", "Tell which blocks were added, removed or changed between two archives, or "
                "between an archive and a folder of its extracted files");
    diff->add_option("OLD", options->oldPath, "The old archive (or folder)")->required();
    diff->add_option("NEW", options->newPath,
                     "The new archive, or a folder of files named as "
                     "extract --all names them")
        ->required();
    // --json excludes --stat and --patch, as those shape the text output; --moved goes with either
    // form.
    CLI::Option* json = diff->add_flag(
        "--json", options->json,
        "One JSON object {added, removed, changed, same} (each entry {block, name, size})");
    diff->add_flag("--stat", options->stat, "Only the summary line")->excludes(json);
    diff->add_flag("-p,--patch", options->patch,
                   "A unified diff of each changed txt and ldf block's text")
        ->excludes(json);
    diff->add_flag("--moved", options->moved,
                   "List the blocks of the same bytes under another block number");
    return {diff, nullptr, [options] { return Run(*options); }};
}

int DiffCommand::Run(const Options& options) {
    Interrupt::Install();
    // Both kinds are found before either side is opened, because an archive's side is built
    // differently when the other one is a folder.
    const bool oldFolder = IsFolder(options.oldPath);
    const bool newFolder = IsFolder(options.newPath);
    Side oldSide;
    Side newSide;
    // The new side is not opened when the old one fails, so one message is printed. Open has
    // already given the reason.
    if (!oldSide.Open(options.oldPath, newFolder) || !newSide.Open(options.newPath, oldFolder)) {
        return Interrupt::Requested() ? Interrupt::ExitStatus() : Trouble;
    }
    const DiffResult result =
        ArchiveDiff::Compare(oldSide.side, newSide.side, &Interrupt::Requested);
    // An interrupted comparison may cover part of the blocks, so it is not printed as if it were a
    // result.
    if (Interrupt::Requested()) {
        return Interrupt::ExitStatus();
    }
    bool trouble = !result.Errors.empty();
    for (const std::string& error : result.Errors) {
        Diagnostics::Error(error);
    }
    bool written = false;
    if (options.json) {
        written = DiffPrinter::Json(result, options);
    } else {
        EntryReader oldReader(oldSide.side);
        EntryReader newReader(newSide.side);
        // Reads both versions of one block. Both pointers are followed without a test, so the line
        // must have an old and a new entry, as a changed block has and an added or removed one has
        // not.
        const auto read = [&](const DiffLine& line, std::string& oldText, std::string& newText) {
            std::string error;
            if (!oldReader.ReadAll(*line.old, oldText, error) ||
                !newReader.ReadAll(*line.neu, newText, error)) {
                Diagnostics::Error(error);
                return false;
            }
            return true;
        };
        written =
            DiffPrinter::Text(result, options, options.oldPath, options.newPath, read, trouble);
    }
    if (!written) {
        Diagnostics::Error("cannot write the comparison to standard output");
        return Trouble;
    }
    // Trouble outranks a difference: a comparison with errors returns 2 even when the blocks that
    // could be read were the same.
    return trouble ? Trouble : result.Different() ? Different : Same;
}

} // namespace korvex::cli
