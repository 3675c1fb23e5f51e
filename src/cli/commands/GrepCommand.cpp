/*
 * Turns the grep arguments into a search pattern, runs it over the blocks of an archive and prints
 * the matches block by block. Add gives the parser one shared set of options to fill and settles
 * the output and format just before it calls Run. Run builds the pattern, loads the archive, picks
 * the blocks and passes each block's result through a callback to the printer. That callback also
 * keeps the running match limit and the matched and trouble flags, which decide the exit status at
 * the end.
 */
#include "cli/commands/GrepCommand.h"

#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/LoadedArchive.h"
#include "cli/output/Diagnostics.h"
#include "cli/output/MatchPrinter.h"

#include "operations/batch/UniqueNames.h"
#include "operations/extract/SafeFileName.h"
#include "operations/search/ArchiveSearch.h"
#include "operations/search/SearchPattern.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <vector>

namespace korvex::cli {

namespace {

// The file names `extract --all` gives the blocks, by block number.
std::vector<std::string> FileNames(const BlockTables& tables, int32_t rows) {
    // One slot more than there are rows, so that a block number is its own index; slot 0 stays
    // empty.
    std::vector<std::string> names(static_cast<std::size_t>(rows) + 1);
    UniqueNames taken;
    // Stops at the first block the tables do not have, so the slots from there on stay empty
    // strings.
    for (int32_t block = 1; block <= rows && tables.HasBlock(block); ++block) {
        names[static_cast<std::size_t>(block)] =
            taken.Claim(SafeFileName::Make(tables.NameOf(block), block));
    }
    return names;
}

} // namespace

Subcommand GrepCommand::Add(CLI::App& app) {
    struct Arguments {
        Options options;
        bool count = false;
        bool names = false;
        bool json = false;
        bool jsonLines = false;
        CLI::Option* encoding = nullptr;
    };
    // The parser keeps references to these fields and fills them after Add has returned. The
    // callback holds a copy of the shared pointer, which keeps them alive until Run; a plain local
    // would leave the references dangling.
    auto arguments = std::make_shared<Arguments>();
    Options& options = arguments->options;
    CLI::App* grep = app.add_subcommand(
        "grep", "Search the data of every block (or the chosen ones) for a text, a regular "
                "expression or bytes; a match never spans two blocks");
    grep->add_option("PATTERN", options.pattern, "What to look for")->required();
    grep->add_option("ARCHIVE", options.archive, "The archive file")->required();
    options.selection.AddTo(*grep, "--ignore-name-case");
    CLI::Option* fixed =
        grep->add_flag("-F,--fixed-strings", options.fixed, "The pattern is a text (the default)");
    CLI::Option* regex = grep->add_flag("-E,--extended-regexp", options.regex,
                                        "The pattern is a regular expression (PCRE2), matched "
                                        "in cp1252 and utf-8 text")
                             ->excludes(fixed);
    CLI::Option* hex = grep->add_flag("-x,--hex", options.hex,
                                      "The pattern is hex bytes ('de ad be ef', spaces allowed)")
                           ->excludes(fixed)
                           ->excludes(regex);
    grep->add_flag("-i,--ignore-case", options.ignoreCase,
                   "Any case of the letters of ASCII and Windows-1252")
        ->excludes(hex);
    arguments->encoding =
        grep->add_option("--encoding", options.encoding,
                         "How a text becomes bytes; all tries each and says which matched")
            ->check(CLI::IsMember({"cp1252", "utf-8", "utf-16le", "utf-16be", "all"}))
            ->excludes(hex)
            ->default_str("all");
    CLI::Option* count =
        grep->add_flag("-c,--count", arguments->count, "The count of matches of each block");
    grep->add_flag("-l,--files-with-matches", arguments->names,
                   "The names of the blocks that match")
        ->excludes(count);
    // Zero is refused, which leaves 0 free to mean no limit when the option is absent.
    grep->add_option("-m,--max-count", options.maxCount, "Stop after N matches")
        ->check(CLI::PositiveNumber);
    CLI::Option* json = grep->add_flag(
        "--json", arguments->json,
        "A JSON array of {block, name, offset, length, encoding, context: {text, hex, before, "
        "after}}");
    grep->add_flag("--jsonl", arguments->jsonLines,
                   "One JSON object a line and match, with the fields of --json")
        ->excludes(json);
    grep->add_flag("--hex-offsets", options.hexOffsets, "Offsets in hex (0x1f)");
    return {grep, nullptr, [arguments] {
                Options& o = arguments->options;
                // The default text is also a value the user can type, so only the parser's count
                // tells whether the option was given.
                o.encodingGiven = arguments->encoding->count() > 0;
                o.output = arguments->count   ? Output::Count
                           : arguments->names ? Output::Names
                                              : Output::Lines;
                o.format = arguments->json        ? Format::Json
                           : arguments->jsonLines ? Format::JsonLines
                                                  : Format::Text;
                return Run(o);
            }};
}

int GrepCommand::Run(const Options& options) {
    SearchPattern::Options how;
    how.kind = options.hex     ? SearchPattern::Kind::Hex
               : options.regex ? SearchPattern::Kind::Regex
                               : SearchPattern::Kind::Fixed;
    how.ignoreCase = options.ignoreCase;
    SearchEncodings::Parse(options.encoding, how.encodings);
    // Typing --encoding all counts the same as leaving the option out; --encoding utf-8 makes this
    // true.
    how.explicitEncoding = options.encodingGiven && options.encoding != "all";
    SearchPattern pattern;
    std::string error;
    // The pattern is checked before the archive is opened, so a bad one fails without any reading.
    if (!SearchPattern::Make(options.pattern, how, pattern, error)) {
        Diagnostics::Error(error);
        return Trouble;
    }

    Interrupt::Install();
    LoadedArchive archive;
    bool trouble = false;
    if (!archive.Load(options.archive, error)) {
        if (Interrupt::Requested()) {
            return Interrupt::ExitStatus();
        }
        // The rows read before are searched all the same.
        Diagnostics::Error(error);
        trouble = true;
    }
    std::vector<int32_t> blocks;
    if (options.selection.Empty()) {
        for (int32_t block = 1; block <= archive.Rows(); ++block) {
            blocks.push_back(block);
        }
    } else {
        bool missing = false;
        blocks = options.selection.Resolve(archive.Tables(), archive.Rows(), missing);
        // A chosen block that is missing turns the exit status to 2, but the blocks that were
        // resolved are still searched.
        trouble = trouble || missing;
    }
    // Built from all rows even when few blocks are chosen: names are made unique in block order,
    // so leaving blocks out could give a block another name than extract gives it.
    const std::vector<std::string> names = FileNames(archive.Tables(), archive.Rows());

    ArchiveSearch::Settings settings;
    // One match is enough to list a name. With Names, --max-count therefore counts blocks, since
    // each matching block takes one from the limit.
    settings.perBlockLimit = options.output == Output::Names ? 1 : options.maxCount;
    settings.context = options.output == Output::Lines;
    settings.stop = &Interrupt::Requested;
    MatchPrinter printer(options.output, options.format, options.hexOffsets);
    int64_t left = options.maxCount; // 0: no limit
    bool matched = false;
    // Returning false ends the search. With -m 5 and blocks of 3 and 4 matches, the first leaves
    // 2, the second is cut to 2, and left reaches 0.
    ArchiveSearch::Run(archive.Tables(), blocks, pattern, settings, [&](BlockMatches& result) {
        if (!result.Error.empty()) {
            std::fflush(stdout); // the matches before it come first
            Diagnostics::Error(result.Error);
            trouble = true;
        }
        // The per-block limit knows nothing of earlier blocks, so the excess over what is left is
        // cut here, before printing.
        if (options.maxCount != 0 && static_cast<int64_t>(result.Matches.size()) > left) {
            result.Matches.resize(static_cast<std::size_t>(left));
        }
        matched = matched || !result.Matches.empty();
        printer.Block(names[static_cast<std::size_t>(result.Block)], result);
        if (options.maxCount != 0) {
            left -= static_cast<int64_t>(result.Matches.size());
            return left > 0;
        }
        return true;
    });
    // Comes before the interrupt check, so the output is finished after an interrupt too, and a
    // failed write outranks the interrupt status.
    if (!printer.Finish()) {
        Diagnostics::Error("cannot write the matches to standard output");
        return Trouble;
    }
    if (Interrupt::Requested()) {
        return Interrupt::ExitStatus();
    }
    // Trouble outranks a match: one damaged block gives 2 even when other blocks matched.
    return trouble ? Trouble : matched ? Matched : NoMatch;
}

} // namespace korvex::cli
