#include "cli/commands/CatCommand.h"

#include "cli/BlockSelector.h"
#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/LoadedArchive.h"
#include "cli/output/Diagnostics.h"

#include "format/ArchiveFile.h"
#include "format/BlockLocator.h"

#include "io/PageBuffer.h"
#include "io/StreamOutput.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace korvex::cli {

namespace {

// Writes the block's bytes straight to the descriptor of standard output,
// moved by the kernel where that is the faster way (a pipe, or a file at the
// same place within a page as the block), read and written in page-aligned
// pieces otherwise; false with a description on failure.
bool Copy(const BlockTables& tables, int32_t block, std::string& error) {
    ArchiveFile archive;
    if (!archive.Open(tables.ArchivePath, error)) {
        return false;
    }
    BlockRange range;
    if (!BlockLocator::Locate(tables, block, range, error) ||
        !BlockLocator::CheckInside(block, range, archive.Size(), error)) {
        return false;
    }
    const auto writeFailure = [&error](const std::string& reason) {
        error = "Cannot write to standard output: " + reason + ".";
        return false;
    };
    StreamOutput output(STDOUT_FILENO);
    bool kernelCopy = range.Size > 0 && output.KernelCopyPays(archive.File(), range.Start);
    PageBuffer piece;
    std::string reason;
    for (int32_t copied = 0; copied < range.Size && !Interrupt::Requested();) {
        const int32_t length = std::min(range.Size - copied, CatCommand::PieceSize);
        int32_t done = 0;
        if (kernelCopy) {
            std::size_t moved = 0;
            bool unsupported = false;
            if (!output.CopyFrom(archive.File(), range.Start + copied,
                                 static_cast<std::size_t>(length), moved, unsupported, reason) &&
                !unsupported) {
                return writeFailure(reason);
            }
            // Short of the piece: the kernel gave up, or the archive ended,
            // which the read below reports.
            kernelCopy = moved == static_cast<std::size_t>(length);
            done = static_cast<int32_t>(moved);
        }
        if (done < length) {
            if (!piece && !piece.Allocate(static_cast<std::size_t>(
                              std::min(range.Size, CatCommand::PieceSize)))) {
                error = "There is not enough memory for a piece buffer of " +
                        std::to_string(std::min(range.Size, CatCommand::PieceSize)) + " bytes.";
                return false;
            }
            const int32_t rest = length - done;
            if (!archive.ReadBytes(range.Start + copied + done, rest, piece.Data(), error)) {
                return false;
            }
            if (!output.Write(piece.Data(), static_cast<std::size_t>(rest), reason)) {
                return writeFailure(reason);
            }
        }
        copied += length;
    }
    return true;
}

} // namespace

Subcommand CatCommand::Add(CLI::App& app) {
    struct Arguments {
        std::string archive;
        std::string block;
    };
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
    return Interrupt::Requested() ? Interrupt::ExitStatus() : ExitOk;
}

} // namespace korvex::cli
