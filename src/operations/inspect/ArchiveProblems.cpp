/*
 * Checks a loaded archive's block table for trouble an extraction would meet, without reading any
 * block data. Find sorts the blocks by their ranges, has Overlaps group those that share bytes,
 * and compares the names a plan for all blocks would write. The problems come out in a fixed
 * order: past the end, overlaps, zero sizes, negative sizes, duplicate names.
 */
#include "operations/inspect/ArchiveProblems.h"

#include "operations/batch/BatchPlan.h"
#include "operations/extract/SafeFileName.h"

#include <algorithm>
#include <map>

namespace korvex {

namespace {

// Limits both the block numbers and the file names written out in one sentence.
constexpr std::size_t ListedNumbers = 10;

std::string Bytes(int64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

ArchiveProblem Problem(std::string kind, std::vector<int32_t> blocks) {
    ArchiveProblem problem;
    problem.Kind = std::move(kind);
    problem.Blocks = std::move(blocks);
    return problem;
}

// They, or it for one block.
std::string Verb(const std::vector<int32_t>& blocks, const char* one, const char* many) {
    return blocks.size() == 1 ? one : many;
}

// Sorts the ranges by start and gathers them into runs, each growing while the next range starts
// before the furthest end so far. Ranges 0-100, 50-80 and 90-120 form one run: 100 + 30 + 30 = 160
// bytes written, 120 covered.
void Overlaps(const BlockTables& tables, std::vector<ArchiveProblem>& problems) {
    struct Span {
        int32_t block;
        int64_t start;
        int64_t end;
    };
    std::vector<Span> spans;
    for (int32_t block = 1; block <= tables.Count(); ++block) {
        const BlockRange range = tables.RangeOf(block);
        // Blocks without data share no bytes, and a negative size would put a span's end before
        // its start.
        if (range.Size > 0) {
            spans.push_back({block, range.Start, range.End});
        }
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.start != b.start ? a.start < b.start : a.block < b.block;
    });
    for (std::size_t first = 0; first < spans.size();) {
        int64_t end = spans[first].end;
        int64_t covered = 0;
        int64_t written = 0;
        std::size_t last = first;
        int64_t runStart = spans[first].start;
        // Ranges that only touch do not overlap, hence the strict comparison. Two blocks of a run
        // need not overlap each other directly; a third may link them.
        while (last < spans.size() && (last == first || spans[last].start < end)) {
            written += spans[last].end - spans[last].start;
            end = std::max(end, spans[last].end);
            ++last;
        }
        // A run has no gaps, so its length is the number of distinct bytes it covers.
        covered = end - runStart;
        if (last - first > 1) {
            std::vector<int32_t> blocks;
            for (std::size_t i = first; i < last; ++i) {
                blocks.push_back(spans[i].block);
            }
            // The spans are in order of start, while the problem lists its blocks by number.
            std::sort(blocks.begin(), blocks.end());
            ArchiveProblem problem = Problem("overlap", blocks);
            problem.WrittenBytes = written;
            problem.CoveredBytes = covered;
            problem.Text = ArchiveProblems::BlockList(blocks) + " share data: " + Bytes(covered) +
                           " of the archive, written as " + Bytes(written) +
                           " by an extraction of every block.";
            problems.push_back(std::move(problem));
        }
        // The loop above always takes in the span at first, so this moves on by at least one.
        first = last;
    }
}

} // namespace

std::string ArchiveProblems::BlockList(const std::vector<int32_t>& blocks) {
    std::string text = blocks.size() == 1 ? "Block " : "Blocks ";
    const std::size_t shown = std::min(blocks.size(), ListedNumbers);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) {
            // The closing "and" is used only when every number is shown. With 12 blocks the tenth
            // number follows a comma and " and 2 more" ends the list.
            text += i + 1 == blocks.size() ? " and " : ", ";
        }
        text += std::to_string(blocks[i]);
    }
    if (blocks.size() > shown) {
        text += " and " + std::to_string(blocks.size() - shown) + " more";
    }
    return text;
}

int64_t ArchiveProblems::DataBytes(const BlockTables& tables) {
    int64_t bytes = 0;
    for (int32_t block = 1; block <= tables.Count(); ++block) {
        // A negative size counts as nothing instead of reducing the sum. Bytes shared by several
        // blocks count once for each of them.
        bytes += std::max(tables.RangeOf(block).Size, 0);
    }
    return bytes;
}

std::vector<ArchiveProblem> ArchiveProblems::Find(const BlockTables& tables, int64_t fileSize) {
    std::vector<ArchiveProblem> problems;
    std::vector<int32_t> pastEnd;
    std::vector<int32_t> zero;
    std::vector<int32_t> negative;
    for (int32_t block = 1; block <= tables.Count(); ++block) {
        const BlockRange range = tables.RangeOf(block);
        // Only blocks with data can be past the end; an empty one is listed by its size wherever
        // it points. Such a block still takes part in the overlap search.
        if (range.Size > 0 && (range.Start < 0 || int64_t{range.End} > fileSize)) {
            pastEnd.push_back(block);
        } else if (range.Size == 0) {
            zero.push_back(block);
        } else if (range.Size < 0) {
            negative.push_back(block);
        }
    }
    if (!pastEnd.empty()) {
        ArchiveProblem problem = Problem("past_end", pastEnd);
        problem.Text = BlockList(pastEnd) + Verb(pastEnd, " runs", " run") +
                       " past the end of the archive (" + Bytes(fileSize) + "): extracting " +
                       Verb(pastEnd, "it", "them") + " fails.";
        problems.push_back(std::move(problem));
    }
    Overlaps(tables, problems);
    if (!zero.empty()) {
        ArchiveProblem problem = Problem("zero_size", zero);
        problem.Text = BlockList(zero) + Verb(zero, " holds", " hold") +
                       " no data: extracting gives empty files.";
        problems.push_back(std::move(problem));
    }
    if (!negative.empty()) {
        ArchiveProblem problem = Problem("negative_size", negative);
        problem.Text = BlockList(negative) + Verb(negative, " ends", " end") + " before " +
                       Verb(negative, "its", "their") +
                       " data starts (a negative size): extracting gives empty files.";
        problems.push_back(std::move(problem));
    }

    // The names an extraction of every block gives, against the safe names
    // they were made from.
    BatchPlan plan;
    std::string error;
    // The plan is made only for the names it would give. If it cannot be made, the problems found
    // so far are returned without duplicates.
    if (BatchPlan::MakeAll(tables, "/", plan, error)) {
        std::map<std::string, std::vector<const BatchItem*>> byName;
        for (const BatchItem& item : plan.Items()) {
            // Grouped by the safe name before any numbering, since the planned FileName may
            // already differ between blocks of the same name.
            byName[SafeFileName::Make(item.CutName, item.BlockNumber)].push_back(&item);
        }
        std::vector<ArchiveProblem> duplicates;
        for (const auto& [name, items] : byName) {
            if (items.size() < 2) {
                continue;
            }
            std::vector<int32_t> blocks;
            std::string written;
            for (const BatchItem* item : items) {
                blocks.push_back(item->BlockNumber);
                // Tested after the push, so the first ten file names are quoted while every block
                // number is still collected.
                if (blocks.size() <= ListedNumbers) {
                    written += (written.empty() ? "\"" : ", \"") + item->FileName + "\"";
                }
            }
            if (items.size() > ListedNumbers) {
                written += " ...";
            }
            ArchiveProblem problem = Problem("duplicate_name", blocks);
            problem.Text = BlockList(blocks) + " share the file name \"" + name +
                           "\": extracting them gives " + written + ".";
            duplicates.push_back(std::move(problem));
        }
        // The map hands the sets over by name; this puts them in order of their first block. They
        // are sorted apart from problems so that the earlier entries keep their places. Each set
        // holds at least two blocks, so front() is valid.
        std::sort(duplicates.begin(), duplicates.end(),
                  [](const ArchiveProblem& a, const ArchiveProblem& b) {
                      return a.Blocks.front() < b.Blocks.front();
                  });
        problems.insert(problems.end(), duplicates.begin(), duplicates.end());
    }
    return problems;
}

} // namespace korvex
