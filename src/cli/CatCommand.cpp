/*
 * Writes the data of one block to standard output, unchanged and in pieces. Run loads the
 * archive's tables, turns the argument into block numbers and goes on when there is exactly one;
 * Copy then opens the archive file itself, checks the block's range against the file's size and
 * moves the bytes. Messages go to standard error, so they do not mix with the data.
 */
#include "CatCommand.h"

#include "BlockSelector.h"
#include "Diagnostics.h"
#include "ExitCode.h"
#include "Interrupt.h"
#include "LoadedArchive.h"

#include "archive/ArchiveFile.h"
#include "archive/BlockLocator.h"

#include "io/StdioFile.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace korvex::cli {

namespace {

// Writes the block's bytes; false with a description on failure.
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
    // The buffer is no larger than the block, at most 1 MiB, and at least one byte, so a size of 0
    // still gives a valid allocation while the loop below does not run. A block of 2,500,000 bytes
    // goes out as 1,048,576, 1,048,576 and 402,848.
    const int32_t capacity = std::max(1, std::min(range.Size, CatCommand::PieceSize));
    const auto piece = std::make_unique<unsigned char[]>(static_cast<std::size_t>(capacity));
    // An interrupt ends the loop without an error: Copy returns true and Run looks at the flag
    // again to choose the status.
    for (int32_t copied = 0; copied < range.Size && !Interrupt::Requested();) {
        const int32_t length = std::min(range.Size - copied, capacity);
        if (!archive.ReadBytes(range.Start + copied, length, piece.get(), error)) {
            return false;
        }
        if (std::fwrite(piece.get(), 1, static_cast<std::size_t>(length), stdout) !=
            static_cast<std::size_t>(length)) {
            error = "Cannot write to standard output: " + StdioFile::SystemText(errno) + ".";
            return false;
        }
        copied += length;
    }
    // Bytes may still sit in the stdio buffer, so a full disk or a closed pipe can show up here
    // first.
    if (std::fflush(stdout) != 0) {
        error = "Cannot write to standard output: " + StdioFile::SystemText(errno) + ".";
        return false;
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
    // A pattern can match several blocks, whose data would run together without a border; so the
    // numbers are listed, as in "3, 7", and nothing is written.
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
