/*
 * Prints an archive's blocks as a table or a JSON array. Add registers the options and a callback
 * that calls Run, which loads the directory, prints the rows it got and only then reports a
 * failure. A damaged or interrupted load therefore still shows the rows read before it stopped.
 */
#include "ListCommand.h"

#include "Diagnostics.h"
#include "DisplayName.h"
#include "ExitCode.h"
#include "Interrupt.h"
#include "LoadedArchive.h"

#include "archive/Cp1252Utf8.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace korvex::cli {

namespace {

// Two lower-case digits per byte. Without the cast a byte such as 0xE9 could be negative where
// char is signed and index outside digits; with it, 14 and 9 give "e9".
std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0F]);
    }
    return hex;
}

// The name goes out twice: converted for reading, since dump throws on text that is not UTF-8, and
// as hex to keep its exact bytes. No rows give an empty array.
void PrintJson(const BlockTables& tables, int32_t rows) {
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (int32_t block = 1; block <= rows; ++block) {
        const std::string_view name = tables.NameOf(block);
        const BlockRange range = tables.RangeOf(block);
        blocks.push_back({{"block", block},
                          {"name", Cp1252ToUtf8(name)},
                          {"name_bytes", Hex(name)},
                          {"size", range.Size},
                          {"offset", range.Start},
                          {"end", range.End}});
    }
    const std::string text = blocks.dump(2);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void PrintTable(const BlockTables& tables, int32_t rows) {
    std::vector<int32_t> sizes(static_cast<std::size_t>(rows));
    // The widths start at the lengths of the headings "Size" and "Block", 4 and 5, and grow with
    // the longest number: a size of 1234567 makes the column 7 wide. All sizes must be seen before
    // the first row is printed, hence the two passes.
    int sizeWidth = 4;
    for (int32_t block = 1; block <= rows; ++block) {
        const BlockRange range = tables.RangeOf(block);
        sizes[static_cast<std::size_t>(block) - 1] = range.Size;
        sizeWidth = std::max(sizeWidth, static_cast<int>(std::to_string(range.Size).size()));
    }
    const int blockWidth = std::max(5, static_cast<int>(std::to_string(rows).size()));
    std::printf("%*s  %*s  %s\n", blockWidth, "Block", sizeWidth, "Size", "Name");
    for (int32_t block = 1; block <= rows; ++block) {
        std::printf("%*d  %*d  %s\n", blockWidth, block, sizeWidth,
                    sizes[static_cast<std::size_t>(block) - 1],
                    DisplayName::Of(tables.NameOf(block)).c_str());
    }
}

} // namespace

Subcommand ListCommand::Add(CLI::App& app) {
    struct Arguments {
        std::string archive;
        bool json = false;
    };
    auto arguments = std::make_shared<Arguments>();
    CLI::App* list = app.add_subcommand("list", "List the blocks: number, size and name");
    list->add_option("ARCHIVE", arguments->archive, "The archive file")->required();
    list->add_flag("--json", arguments->json,
                   "A JSON array of {block, name, name_bytes, size, offset, end} instead");
    // There is nothing to validate beyond the parse, so the second member stays empty and
    // CliApp::Run skips it.
    return {list, nullptr, [arguments] { return Run(arguments->archive, arguments->json); }};
}

int ListCommand::Run(const std::string& archivePath, bool json) {
    Interrupt::Install();
    LoadedArchive archive;
    std::string error;
    const bool loaded = archive.Load(archivePath, error);
    if (json) {
        PrintJson(archive.Tables(), archive.Rows());
    } else {
        PrintTable(archive.Tables(), archive.Rows());
    }
    // Flushed before the load's error is reported, so that the rows come out ahead of the message.
    if (std::fflush(stdout) != 0) {
        Diagnostics::Error("cannot write the list to standard output");
        return ExitFailed;
    }
    // Tested before loaded, because an interrupted load also returns false and would otherwise end
    // with 1 instead of 130.
    if (Interrupt::Requested()) {
        return Interrupt::ExitStatus();
    }
    if (!loaded) {
        Diagnostics::Error(error);
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace korvex::cli
