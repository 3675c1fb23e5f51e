/*
 * Prints a finished comparison to standard output, as text or as one JSON object. Text walks the
 * result's lines in order, formats each through LineOf, adds a unified diff where asked for, and
 * ends with Summary; Json sorts the same lines into one array per kind. In both, a block number of
 * 0 marks an entry that has no block, which changes how its name, place and label are written.
 * Write errors are not checked one by one but read from the stream at the end.
 */
#include "cli/output/DiffPrinter.h"

#include "cli/output/Diagnostics.h"
#include "cli/output/DisplayName.h"

#include "format/Cp1252Utf8.h"
#include "operations/compare/UnifiedDiff.h"
#include "operations/inspect/BlockKind.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace korvex::cli {

namespace {

// An entry with a block is shown from its raw cut name, with control characters escaped; one
// without a block has its Name printed as it stands.
std::string Shown(const DiffEntry& entry) {
    return entry.Block == 0 ? entry.Name : DisplayName::Of(entry.CutName);
}

std::string Bytes(int32_t size) {
    return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

std::string Where(const DiffEntry& entry) {
    return entry.Block == 0 ? std::string() : "block " + std::to_string(entry.Block) + ", ";
}

// Added reads only the new entry and Removed only the old one; the other kinds need both. Changed
// leaves the switch because its block part has several forms.
std::string LineOf(const DiffLine& line) {
    switch (line.kind) {
    case DiffLine::Kind::Added:
        return "+ " + Shown(*line.neu) + " (" + Where(*line.neu) + Bytes(line.neu->Size) + ")";
    case DiffLine::Kind::Removed:
        return "- " + Shown(*line.old) + " (" + Where(*line.old) + Bytes(line.old->Size) + ")";
    case DiffLine::Kind::Moved:
        return "= " + Shown(*line.neu) + " (block " + std::to_string(line.old->Block) + " → " +
               std::to_string(line.neu->Block) + ", " + Bytes(line.neu->Size) + ")";
    case DiffLine::Kind::Changed:
        break;
    }
    std::string blocks;
    // Both sides have a block: "~ a.txt (block 3 → 5, 120 → 98 bytes)". With neither, the block
    // part stays empty and only the sizes are shown.
    if (line.old->Block != 0 && line.neu->Block != 0) {
        blocks = "block " + std::to_string(line.old->Block) + " → " +
                 std::to_string(line.neu->Block) + ", ";
    } else if (line.old->Block != 0 || line.neu->Block != 0) {
        // One of the two numbers is 0 here, so the sum is the other: 0 + 7 gives "block 7".
        blocks = "block " + std::to_string(line.old->Block + line.neu->Block) + ", ";
    }
    return "~ " + Shown(*line.neu) + " (" + blocks + std::to_string(line.old->Size) + " → " +
           Bytes(line.neu->Size) + ")";
}

// The name in a diff's header: "dir/a.txt" for an entry without a block, "arc:a.txt" for one with
// a block.
std::string Label(const std::string& location, const DiffEntry& entry) {
    return entry.Block == 0 ? location + "/" + entry.FileName : location + ":" + entry.Name;
}

} // namespace

std::string DiffPrinter::Summary(const DiffResult& result, bool moved) {
    std::string text = std::to_string(result.Added) + " added, " + std::to_string(result.Removed) +
                       " removed, " + std::to_string(result.Changed) + " changed, " +
                       std::to_string(result.Same) + " same";
    // With moved the line ends like "10 same (3 moved)".
    if (moved) {
        text += " (" + std::to_string(result.Moved) + " moved)";
    }
    return text;
}

// trouble is only ever set to true here, so the caller must start it as false. The return value
// speaks of output errors alone; an entry that could not be read shows in trouble.
bool DiffPrinter::Text(const DiffResult& result, const DiffCommand::Options& options,
                       const std::string& oldLabel, const std::string& newLabel,
                       const ReadText& read, bool& trouble) {
    // With stat the summary is all that is printed, even when patch is set too.
    if (!options.stat) {
        for (const DiffLine& line : result.Lines) {
            if (line.kind == DiffLine::Kind::Moved && !options.moved) {
                continue;
            }
            const std::string text = LineOf(line) + "\n";
            std::fwrite(text.data(), 1, text.size(), stdout);
            // A diff follows only a changed entry, and the new entry's cut name decides whether it
            // counts as text.
            if (!options.patch || line.kind != DiffLine::Kind::Changed ||
                !BlockKind::Of(line.neu->CutName).ViewableAsText) {
                continue;
            }
            std::string oldText;
            std::string newText;
            // The entry's own line is already out; only its diff is dropped, and the remaining
            // entries still follow.
            if (!read(line, oldText, newText)) {
                trouble = true;
                continue;
            }
            // Both texts are decoded from Windows-1252 first, so that the diff comes out as UTF-8
            // like the lines around it.
            const std::string patch =
                UnifiedDiff::Of(Cp1252ToUtf8(oldText), Cp1252ToUtf8(newText),
                                Label(oldLabel, *line.old), Label(newLabel, *line.neu));
            std::fwrite(patch.data(), 1, patch.size(), stdout);
        }
    }
    const std::string summary = Summary(result, options.moved) + "\n";
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    // The stream's error flag stays set after a failed fwrite, so this one test covers all the
    // writes above.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Of the options only moved matters here. ordered_json keeps the members in the order they are
// added, which fixes their order in the output.
bool DiffPrinter::Json(const DiffResult& result, const DiffCommand::Options& options) {
    using Json = nlohmann::ordered_json;
    // An entry without a block gets null rather than 0, so a reader cannot take it for a block
    // number.
    const auto block = [](const DiffEntry& entry) {
        return entry.Block == 0 ? Json(nullptr) : Json(entry.Block);
    };
    Json added = Json::array();
    Json removed = Json::array();
    Json changed = Json::array();
    Json moved = Json::array();
    for (const DiffLine& line : result.Lines) {
        switch (line.kind) {
        case DiffLine::Kind::Added:
            added.push_back(
                {{"block", block(*line.neu)}, {"name", line.neu->Name}, {"size", line.neu->Size}});
            break;
        case DiffLine::Kind::Removed:
            removed.push_back(
                {{"block", block(*line.old)}, {"name", line.old->Name}, {"size", line.old->Size}});
            break;
        case DiffLine::Kind::Changed:
            // block and size repeat new_block and new_size, so the members common to all the
            // arrays can be read alike.
            changed.push_back({{"block", block(*line.neu)},
                               {"name", line.neu->Name},
                               {"size", line.neu->Size},
                               {"old_block", block(*line.old)},
                               {"new_block", block(*line.neu)},
                               {"old_size", line.old->Size},
                               {"new_size", line.neu->Size}});
            break;
        case DiffLine::Kind::Moved:
            moved.push_back({{"block", block(*line.neu)},
                             {"name", line.neu->Name},
                             {"size", line.neu->Size},
                             {"old_block", block(*line.old)},
                             {"new_block", block(*line.neu)}});
            break;
        }
    }
    Json object = {
        {"added", added}, {"removed", removed}, {"changed", changed}, {"same", result.Same}};
    // Moved entries are gathered either way, but the member exists only when asked for, even if it
    // is then empty.
    if (options.moved) {
        object["moved"] = moved;
    }
    // A folder's file names need not be UTF-8: a byte that is not comes out as U+FFFD.
    const std::string text = object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

} // namespace korvex::cli
