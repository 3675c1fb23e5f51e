/*
 * Prints number, size and name of the blocks of an archive, as an aligned table or as JSON. Run
 * loads the archive, resolves the selection and hands the tables to PrintTable or PrintJson, which
 * both walk the blocks through ForEach. Whatever rows could be read are listed first; interrupts,
 * load errors and missing blocks are turned into the exit status afterwards.
 */
#include "cli/commands/ListCommand.h"

#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/LoadedArchive.h"
#include "cli/output/BlockJsonWriter.h"
#include "cli/output/Diagnostics.h"
#include "cli/output/DisplayName.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace korvex::cli {

namespace {

// Calls each for every block listed: all of them, or the chosen ones.
void ForEach(const std::vector<int32_t>* chosen, int32_t rows,
             const std::function<bool(int32_t)>& each) {
    // A null pointer means every block from 1 to rows, while an empty vector means none. Either
    // walk ends as soon as the callback returns false.
    if (chosen != nullptr) {
        for (const int32_t block : *chosen) {
            if (!each(block)) {
                return;
            }
        }
        return;
    }
    for (int32_t block = 1; block <= rows; ++block) {
        if (!each(block)) {
            return;
        }
    }
}

bool PrintJson(const BlockTables& tables, const std::vector<int32_t>* chosen, int32_t rows,
               BlockJsonWriter::Format format) {
    BlockJsonWriter writer(stdout, format);
    // Stops after a failed write or an interrupt; Finish is still called then, and its result is
    // what the caller sees.
    ForEach(chosen, rows,
            [&](int32_t block) { return writer.Write(tables, block) && !Interrupt::Requested(); });
    return writer.Finish();
}

bool PrintTable(const BlockTables& tables, const std::vector<int32_t>* chosen, int32_t rows) {
    // Starts at the width of the heading "Size", as the 5 below is that of "Block". A first pass
    // over the same blocks widens the columns before anything is printed: a size of 1234567 makes
    // this 7, and a minus sign counts as a character.
    int sizeWidth = 4;
    int32_t highest = 0;
    ForEach(chosen, rows, [&](int32_t block) {
        const int32_t size = tables.RangeOf(block).Size;
        sizeWidth = std::max(sizeWidth, static_cast<int>(std::to_string(size).size()));
        highest = std::max(highest, block);
        return true;
    });
    const int blockWidth = std::max(5, static_cast<int>(std::to_string(highest).size()));
    std::printf("%*s  %*s  %s\n", blockWidth, "Block", sizeWidth, "Size", "Name");
    ForEach(chosen, rows, [&](int32_t block) {
        std::printf("%*d  %*d  %s\n", blockWidth, block, sizeWidth, tables.RangeOf(block).Size,
                    DisplayName::Of(tables.NameOf(block)).c_str());
        return !Interrupt::Requested();
    });
    // Both checks are needed: a flush can succeed after an earlier write has failed, but the
    // stream's error flag stays set.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

} // namespace

Subcommand ListCommand::Add(CLI::App& app) {
    struct Arguments {
        Options options;
        bool json = false;
        bool jsonLines = false;
    };
    // Outlives Add through the callback's copy, as the parser fills these fields later.
    auto arguments = std::make_shared<Arguments>();
    CLI::App* list =
        app.add_subcommand("list", "List the blocks (all, or those chosen): number, size and name");
    list->add_option("ARCHIVE", arguments->options.archive, "The archive file")->required();
    arguments->options.selection.AddTo(*list);
    CLI::Option* json = list->add_flag(
        "--json", arguments->json, "A JSON array of {block, name, name_bytes, size, offset, end}");
    list->add_flag("--jsonl", arguments->jsonLines,
                   "One JSON object a line and block, with the fields of --json")
        ->excludes(json);
    return {list, nullptr, [arguments] {
                arguments->options.format = arguments->json        ? Format::Json
                                            : arguments->jsonLines ? Format::JsonLines
                                                                   : Format::Table;
                return Run(arguments->options);
            }};
}

int ListCommand::Run(const Options& options) {
    Interrupt::Install();
    LoadedArchive archive;
    std::string error;
    // A failure is only noted here, so that the rows read before it are still listed.
    const bool loaded = archive.Load(options.archive, error);

    bool missing = false;
    std::vector<int32_t> chosen;
    if (!options.selection.Empty()) {
        chosen = options.selection.Resolve(archive.Tables(), archive.Rows(), missing);
    }
    // Tested on the selection and not on the resolved list: if none of the chosen blocks exist,
    // the list is empty and nothing is shown, instead of every block.
    const std::vector<int32_t>* listed = options.selection.Empty() ? nullptr : &chosen;
    const bool written =
        options.format == Format::Table
            ? PrintTable(archive.Tables(), listed, archive.Rows())
            : PrintJson(archive.Tables(), listed, archive.Rows(),
                        options.format == Format::Json ? BlockJsonWriter::Format::Array
                                                       : BlockJsonWriter::Format::Lines);
    if (!written) {
        Diagnostics::Error("cannot write the list to standard output");
        return ExitFailed;
    }
    // Checked before the load result, so a load cut short by an interrupt gives the interrupt's
    // status and no error message.
    if (Interrupt::Requested()) {
        return Interrupt::ExitStatus();
    }
    if (!loaded) {
        Diagnostics::Error(error);
        return ExitFailed;
    }
    return missing ? ExitFailed : ExitOk;
}

} // namespace korvex::cli
