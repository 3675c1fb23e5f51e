/*
 * Loads an archive's directory, resolves the given number or name to exactly one block and copies
 * that block's bytes to standard output. Add binds the parser to Run, Run does the loading and
 * selection, and Copy opens the archive again by its path to move the data. Messages go through
 * Diagnostics, which keeps them out of the copied bytes. An interrupt is not an error inside Copy:
 * Run asks for it afterwards and picks the exit status.
 */
#include "cli/commands/CatCommand.h"

#include "cli/BlockSelector.h"
#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/LoadedArchive.h"
#include "cli/output/Diagnostics.h"

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"

#include "io/Progress.h"
#include "io/output/StreamOutput.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <unistd.h>

namespace korvex::cli {

namespace {

// Goes on until an interrupt is asked for.
class UntilInterrupted : public Progress {
public:
    // Returning false is what makes the copy stop between two pieces.
    bool Advance(int64_t, int64_t) override { return !Interrupt::Requested(); }
};

// Writes the block's bytes straight to the descriptor of standard output,
// moved by the kernel where that is the faster way (a pipe, or a file at the
// same place within a page as the block), read and written in page-aligned
// pieces otherwise; false with a description on failure.
bool Copy(const BlockTables& tables, int32_t block, std::string& error) {
    ArchiveFile archive;
    BlockReader reader;
    FileError failure;
    if (!archive.Open(tables.ArchivePath, failure) || !reader.Locate(tables, block, failure)) {
        error = failure.Text;
        return false;
    }
    if (!reader.Attach(archive, failure)) {
        error = BlockReader::Failure(block, failure.Text);
        return false;
    }
    // An interrupt before the first byte counts as success here, since Run checks the flag again
    // and returns the interrupt's status.
    if (Interrupt::Requested()) {
        return true;
    }
    StreamOutput output(STDOUT_FILENO);
    UntilInterrupted progress;
    const CopyResult copied =
        reader.CopyTo(output, static_cast<std::size_t>(CatCommand::PieceSize), progress);
    // Stopped is treated like Done for the same reason. A failed write gets a message that names
    // standard output; the other failures describe themselves.
    switch (copied.Result) {
    case CopyResult::Kind::Done:
    case CopyResult::Kind::Stopped:
        return true;
    case CopyResult::Kind::Output:
        error = "Cannot write to standard output: " + copied.Error.Text + ".";
        return false;
    case CopyResult::Kind::Source:
    case CopyResult::Kind::Memory:
        break;
    }
    error = copied.Error.Text;
    return false;
}

} // namespace

Subcommand CatCommand::Add(CLI::App& app) {
    struct Arguments {
        std::string archive;
        std::string block;
    };
    // The parser fills these fields after Add has returned, so they live on the heap, and the
    // lambda's copy of the pointer keeps them alive until the command runs.
    auto arguments = std::make_shared<Arguments>();
    CLI::App* cat =
        app.add_subcommand("cat", "Write the data bytes of one block to standard output");
    cat->add_option("ARCHIVE", arguments->archive, "The archive file")->required();
    cat->add_option("BLOCK", arguments->block, "A block number or name")->required();
    return {cat, nullptr, [arguments] { return Run(arguments->archive, arguments->block); }};
}

int CatCommand::Run(const std::string& archivePath, const std::string& block) {
    Interrupt::Install();
    LoadedArchive archive;
    std::string error;
    if (!archive.Load(archivePath, error)) {
        Diagnostics::Error(error);
        return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitFailed;
    }
    const BlockSelector selector(archive.Tables(), archive.Rows());
    const std::vector<int32_t> blocks = selector.Select(block);
    if (blocks.empty()) {
        Diagnostics::Error(selector.NoMatch(block));
        return ExitFailed;
    }
    // A name may belong to several blocks, and joining their bytes would give a stream nobody
    // could split. The numbers are listed instead, for example "3, 7", so that one can be given.
    if (blocks.size() > 1) {
        std::string numbers;
        for (const int32_t number : blocks) {
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
        }
        Diagnostics::Error("\"" + block + "\" names " + std::to_string(blocks.size()) +
                           " blocks (" + numbers + "); give one block number");
        return ExitFailed;
    }
    if (!Copy(archive.Tables(), blocks.front(), error)) {
        Diagnostics::Error(error);
        return ExitFailed;
    }
    // Install ran first, so a Ctrl-C at any point since then shows here, even when the copy was
    // already complete.
    return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitOk;
}

} // namespace korvex::cli
