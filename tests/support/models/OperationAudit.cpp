/*
 * Checks the archive operations by running them against a fake screen and comparing what they log,
 * show and write with a model worked out from the archive's bytes. Run reads those bytes first and
 * builds the model, then the load fills the tables and the list of block numbers that the
 * extractions and views work from. Each check drives one operation, cross-checks its returned
 * outcome against its log entry, and then compares the result with the model's block. Broken rules
 * are collected as text rather than stopping the run, so one run can report several.
 */
#include "OperationAudit.h"

#include "ArchiveBuilder.h"
#include "FakeScreen.h"
#include "FileBytes.h"
#include "TempDir.h"

#include "format/BlockTables.h"
#include "operations/LogEntry.h"
#include "operations/Percent.h"
#include "operations/ScreenProgress.h"
#include "operations/extract/ExtractBlock.h"
#include "operations/load/LoadDirectory.h"
#include "viewing/ViewBlockText.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

namespace korvex::test {

namespace {

// A text shorter than the head is no problem: substr cuts the count to what is there, and the
// comparison then fails.
bool StartsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

// The size test has to come first, since the unsigned subtraction would wrap for a tail longer
// than the text and substr would throw.
bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The line break is part of the prefix, so a longer first line that merely begins with the same
// words does not pass for this heading.
std::string Heading(std::string_view heading) {
    return std::string(heading) + std::string(LogEntry::NewLine);
}

// Shows a log entry on one line.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    // The cut is made before escaping, so the limit counts characters of the entry and not of the
    // quoted result. An entry of exactly 300 characters closes with a plain quote, and one of 301
    // gets the dots.
    for (const char c : text.substr(0, 300)) {
        if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\n') {
            quoted += "\\n";
        } else {
            quoted.push_back(c);
        }
    }
    return quoted + (text.size() > 300 ? "...\"" : "\"");
}

} // namespace

OperationAudit::OperationAudit(std::string archivePath, std::string outputPath)
    : archivePath_(std::move(archivePath)), outputPath_(std::move(outputPath)) {}

void OperationAudit::Run(const Options& options) {
    // The results start afresh, so one audit can be run several times with different options.
    faults_.clear();
    listedBlocks_.clear();
    listed_ = false;
    rows_ = 0;
    completed_ = 0;
    // This copy is taken before any operation runs. It feeds the model and is also what the
    // archive is compared with at the end.
    const std::optional<std::string> before = ReadFile(archivePath_);
    if (!before) {
        Fault("the archive cannot be read before the load");
        return;
    }
    archive_ = *before;
    model_ = DirectoryModel::Of(archive_);

    BlockTables tables;
    // The load must come first, because it fills the tables and listedBlocks_. Rows listed before
    // a cancel or an error are still extracted and viewed below.
    CheckLoad(tables, options.loadCancelAt);
    std::vector<int32_t> chosen = listedBlocks_;
    // A limit of 0 means no limit, like a limit the list does not exceed.
    if (chosen.size() > options.maxBlocks && options.maxBlocks > 0) {
        std::vector<int32_t> spread;
        for (std::size_t i = 0; i < options.maxBlocks; ++i) {
            // Spaces the picks evenly from the first block to the last: 10 blocks with a limit of
            // 4 give the indexes 0, 3, 6 and 9. A limit of 1 would divide by zero without the max,
            // and picks the first block.
            spread.push_back(
                chosen[i * (chosen.size() - 1) / std::max<std::size_t>(1, options.maxBlocks - 1)]);
        }
        chosen = spread;
    }
    for (const int32_t blockNumber : chosen) {
        for (const int32_t bufferSize : options.bufferSizes) {
            const DirectoryModel::Block* block = ModelBlock(blockNumber);
            // Testing the buffer size first avoids a division by zero. It also lets sizes of zero
            // or below through to the extraction, where their handling is checked too.
            if (block != nullptr && bufferSize >= 1 &&
                block->size / bufferSize > options.maxPieces) {
                continue;
            }
            CheckExtraction(tables, blockNumber, bufferSize, options.extractCancelAt, options);
        }
        // Viewing takes no buffer size, so it runs once per block, outside the loop over the
        // sizes.
        CheckView(tables, blockNumber);
    }
    // An archive that can no longer be read gives an empty optional, which differs from any
    // string, so that is reported as well.
    if (ReadFile(archivePath_) != archive_) {
        Fault("the archive's bytes changed");
    }
}

std::string OperationAudit::Report() const {
    std::string report;
    for (const std::string& fault : faults_) {
        report += fault + "\n";
    }
    return report;
}

// Loads the archive with Cancel pressed at the given pass, then holds the entry, the outcome and
// the rows to the model. The entry is compared first, and the rows are compared even when the
// ending was wrong.
void OperationAudit::CheckLoad(BlockTables& tables, int cancelAt) {
    FakeScreen screen;
    // Once set, the cancel stays set for later passes. Passes count from 1, so a cancelAt of 0
    // never presses it.
    screen.onEvents = [cancelAt](FakeScreen& s, int pass) {
        s.cancelled = s.cancelled || pass == cancelAt;
    };
    const int descriptors = OpenDescriptorCount();
    const OperationOutcome outcome = screen.LoadAndLog(archivePath_, tables);
    if (OpenDescriptorCount() != descriptors) {
        Fault("load: a descriptor was left open");
    }
    if (screen.progressVisible) {
        Fault("load: the progress window is still shown");
    }
    // Collected before the return below, so Run still has blocks to work on when the number of log
    // entries is wrong.
    for (const FakeScreen::Row& row : screen.rows) {
        listedBlocks_.push_back(row.blockNumber);
    }
    rows_ = screen.rows.size();
    if (screen.log.size() != 1) {
        Fault("load: " + std::to_string(screen.log.size()) + " log entries instead of one");
        return;
    }
    const std::string& entry = screen.log[0];
    // Cancel at pass k stops the load after block k, when it gets that far.
    const auto& modelBlocks = model_.Blocks();
    // With 5 blocks in the model, a cancel at pass 3 must abort with 3 rows, and one at pass 5
    // must still abort although every row is listed. With 2 blocks pass 3 is not reached, and the
    // load must end as if there were no cancel.
    const bool expectAborted =
        cancelAt >= 1 && modelBlocks.size() >= static_cast<std::size_t>(cancelAt);
    const std::size_t expectedRows =
        expectAborted ? static_cast<std::size_t>(cancelAt) : modelBlocks.size();
    const std::string aborted = std::string(LogEntry::Error(LogEntry::LoadAborted));
    // The ending is read from the entry and then compared with the outcome, so a mismatch between
    // what is logged and what is returned shows up in either direction.
    listed_ = StartsWith(entry, Heading(LogEntry::LoadedHeading));
    if (listed_ != outcome.IsDone() || (entry == aborted) != outcome.IsCancelled()) {
        Fault("load: the returned outcome does not match the entry " + Quoted(entry));
    }
    if (expectAborted) {
        if (entry != aborted) {
            Fault("load: cancelled at pass " + std::to_string(cancelAt) + ", but the entry is " +
                  Quoted(entry));
        }
    } else if (listed_) {
        const std::string summary = Heading(LogEntry::LoadedHeading) +
                                    std::to_string(model_.BlockCount()) +
                                    std::string(LogEntry::Blocks);
        if (entry != summary) {
            Fault("load: the listing's entry is " + Quoted(entry) + ", expected " +
                  Quoted(summary));
        }
    } else if (!StartsWith(entry, Heading(LogEntry::ErrorHeading)) ||
               entry.size() == Heading(LogEntry::ErrorHeading).size() || entry == aborted) {
        // A bare error heading with no message after it lands here, and so does the abort entry
        // when no abort was due.
        Fault("load: the entry is neither a listing nor an error: " + Quoted(entry));
    }
    // The model describes a load that runs to its end, so its ending says nothing about one that
    // was to be cancelled.
    if (!expectAborted && listed_ != model_.Listed()) {
        Fault(std::string("load: ended in ") + (listed_ ? "the listing" : "an error") +
              " where the archive's bytes call for " +
              (model_.Listed() ? "the listing" : "an error") + "; entry " + Quoted(entry));
    }
    if (screen.rows.size() != expectedRows) {
        Fault("load: listed " + std::to_string(screen.rows.size()) + " rows, expected " +
              std::to_string(expectedRows));
    }
    // Stops at the shorter of the two lists; a surplus on either side has been reported by the
    // count above.
    for (std::size_t i = 0; i < screen.rows.size() && i < modelBlocks.size(); ++i) {
        const FakeScreen::Row& row = screen.rows[i];
        const DirectoryModel::Block& block = modelBlocks[i];
        if (row.blockNumber != block.number || row.name != block.name || row.size != block.size) {
            Fault("load: row " + std::to_string(i + 1) + " is {" + std::to_string(row.blockNumber) +
                  ", " + Quoted(row.name) + ", " + std::to_string(row.size) + "}, expected {" +
                  std::to_string(block.number) + ", " + Quoted(block.name) + ", " +
                  std::to_string(block.size) + "}");
        }
    }
}

// Sets up what stands at the output, extracts one block over it, and checks the entry, the folder
// and the output file. What the file must hold depends on the ending: the block's bytes when done,
// otherwise exactly what was there before.
void OperationAudit::CheckExtraction(const BlockTables& tables, int32_t blockNumber,
                                     int32_t bufferSize, int cancelAt, const Options& options) {
    const std::string where =
        "extract block " + std::to_string(blockNumber) + " at " + std::to_string(bufferSize) + ": ";
    std::error_code ignored;
    // With no inode to spare the old file stays: removing it would free one.
    if (!options.noTemporary) {
        // Removing a link takes away the link itself and not the file it points at. A missing
        // output is not an error here.
        std::filesystem::remove(outputPath_, ignored);
    }
    // What stands at the output before: nothing, a file of its own, or a
    // link to another file (read through the link, as a reader sees it).
    std::optional<std::string> before;
    const std::string outside = outputPath_ + ".outside";
    const std::string outsideBytes = "\x01the file a link points at\x02";
    if (options.linkAtOutput && !options.noTemporary) {
        before = outsideBytes;
        // The link may be made before its target exists; the target is written just after. Unlike
        // in the other calls, the error code is checked here, since the link checks below mean
        // nothing without a link.
        std::filesystem::create_symlink(outside, outputPath_, ignored);
        if (ignored || !WriteFile(outside, outsideBytes)) {
            Fault(where + "cannot make the link at the output");
            return;
        }
    } else if (options.existingOutput || options.noTemporary) {
        // The block number in the text tells this old file from one set up for another block.
        // Where no new file can be made, this branch is taken even if a link was asked for.
        before = "\x01an older file of " + std::to_string(blockNumber) + "\x02";
        if (!WriteFile(outputPath_, *before)) {
            Fault(where + "cannot write the existing output file");
            return;
        }
    }

    FakeScreen screen;
    screen.onEvents = [cancelAt](FakeScreen& s, int pass) {
        s.cancelled = s.cancelled || pass == cancelAt;
    };
    const int descriptors = OpenDescriptorCount();
    const OperationOutcome outcome =
        screen.ExtractAndLog(blockNumber, outputPath_, tables, bufferSize);
    if (OpenDescriptorCount() != descriptors) {
        Fault(where + "a descriptor was left open");
    }
    if (screen.progressVisible) {
        Fault(where + "the progress window is still shown");
    }
    // Looks through the whole folder by name, so a leftover from any earlier extraction there
    // counts too. With the error code, a folder that cannot be opened gives no items instead of an
    // exception.
    for (const auto& item : std::filesystem::directory_iterator(
             std::filesystem::path(outputPath_).parent_path(), ignored)) {
        if (item.path().filename().string().find(".korvex-") != std::string::npos) {
            Fault(where + "a temporary file was left: " + item.path().filename().string());
        }
    }
    if (screen.log.size() != 1) {
        Fault(where + std::to_string(screen.log.size()) + " log entries instead of one");
        return;
    }
    const std::string& entry = screen.log[0];
    const bool done = StartsWith(entry, Heading(LogEntry::DoneHeading));
    const bool aborted = entry == LogEntry::Error(LogEntry::ExtractionAborted);
    if (done != outcome.IsDone() || aborted != outcome.IsCancelled()) {
        Fault(where + "the returned outcome does not match the entry " + Quoted(entry));
    }
    if (done) {
        const std::string expected =
            Heading(LogEntry::DoneHeading) + outputPath_ + std::string(LogEntry::Extracted);
        if (entry != expected) {
            Fault(where + "the entry is " + Quoted(entry) + ", expected " + Quoted(expected));
        }
        ++completed_;
    } else if (!aborted &&
               (!StartsWith(entry, Heading(LogEntry::ErrorHeading)) ||
                !EndsWith(entry, std::string(LogEntry::NewLine) + std::string(LogEntry::Buffer) +
                                     std::to_string(bufferSize)))) {
        // An abort entry is exempt from naming the buffer; any other failure must end with the
        // buffer line and the size used in this call.
        Fault(where + "the entry is neither done nor an error naming the buffer: " + Quoted(entry));
    }

    if (options.linkAtOutput && !options.noTemporary) {
        if (ReadFile(outside) != outsideBytes) {
            Fault(where + "the file a link at the output points at was written: ended in " +
                  Quoted(entry));
        }
        // The link must be gone after "Done" and still there after anything else, so the two
        // values being equal is the fault in both cases.
        if (std::filesystem::is_symlink(outputPath_, ignored) == done) {
            Fault(where + (done ? "done, but the link is still there"
                                : "not done, but the link was replaced"));
        }
    }
    const std::optional<std::string> output = ReadFile(outputPath_);
    // Two empty optionals compare equal, so this also covers the case where there was no file
    // before and there must be none now.
    if (!done && output != before) {
        Fault(where + "ended in " + Quoted(entry) + " but the output is " +
              (output ? std::to_string(output->size()) + " bytes" : std::string("gone")) +
              " where it was " +
              (before ? std::to_string(before->size()) + " bytes" : std::string("not there")));
    }
    const DirectoryModel::Block* block = ModelBlock(blockNumber);
    if (block == nullptr) {
        return; // the load already reported the row the model does not list
    }
    const bool copyable = block->size > 0 && Inside(*block) && bufferSize >= 1;
    // Rounds up, so 10 bytes with a buffer of 4 make 3 pieces; a cancel at pass 3 then aborts and
    // one at pass 4 comes too late. The 64-bit sum cannot overflow for sizes near the 32-bit
    // limit. Nothing to copy means 0 pieces, so no abort is expected.
    const int64_t pieces =
        copyable ? (static_cast<int64_t>(block->size) + bufferSize - 1) / bufferSize : 0;
    // Without a temporary file the extraction fails before its first piece.
    const bool expectAborted = !options.noTemporary && cancelAt >= 1 && pieces >= cancelAt;
    // A block of size zero or below is expected to end in "Done" whatever its position and the
    // buffer size, because there are no bytes to copy.
    const bool expectDone = !expectAborted && !options.noTemporary &&
                            (block->size <= 0 || (Inside(*block) && bufferSize >= 1));
    if (aborted != expectAborted) {
        Fault(where + (aborted ? "aborted" : "not aborted") + " with Cancel at pass " +
              std::to_string(cancelAt) + " of " + std::to_string(pieces) + " pieces; entry " +
              Quoted(entry));
    }
    if (done != expectDone) {
        Fault(where + (done ? "done" : "not done") + " for data from " +
              std::to_string(block->start) + " to " + std::to_string(block->end) + " in " +
              std::to_string(archive_.size()) + " bytes; entry " + Quoted(entry));
    }
    // For a block of size zero or below the expected bytes are empty, but the output file must
    // still exist.
    if (done) {
        const std::string bytes = BlockBytes(*block);
        if (!output) {
            Fault(where + "done, but there is no output file");
        } else if (*output != bytes) {
            Fault(where + "done, but the output's " + std::to_string(output->size()) +
                  " bytes are not the block's " + std::to_string(bytes.size()));
        }
    }
}

// Views one block and compares the text with the model's bytes. The view itself only returns an
// outcome, so the entry for a failure is made here from that outcome.
void OperationAudit::CheckView(const BlockTables& tables, int32_t blockNumber) {
    const std::string where = "view block " + std::to_string(blockNumber) + ": ";
    const std::string unset = "\x01 text not set";
    // A marker put in beforehand, so that a failed view that touched the text, even by clearing
    // it, can be told from one that left it alone.
    std::string text = unset;
    FakeScreen screen;
    const int descriptors = OpenDescriptorCount();
    const OperationOutcome read = ViewBlockText(blockNumber, tables, text);
    const bool shown = read.IsDone();
    if (!shown) {
        screen.AddLog(LogEntry::Failure(read, {}));
    }
    if (OpenDescriptorCount() != descriptors) {
        Fault(where + "a descriptor was left open");
    }
    if (screen.progressVisible) {
        Fault(where + "the progress window is still shown");
    }
    if (shown) {
        ++completed_;
        if (!screen.log.empty()) {
            Fault(where + "a shown text wrote " + std::to_string(screen.log.size()) +
                  " log entries");
        }
    } else if (screen.log.size() != 1 ||
               !StartsWith(screen.log[0], Heading(LogEntry::ErrorHeading))) {
        Fault(where + "a failed view wrote " + std::to_string(screen.log.size()) +
              " entries, not one error entry");
    } else if (text != unset) {
        Fault(where + "a failed view changed the text");
    }

    const DirectoryModel::Block* block = ModelBlock(blockNumber);
    if (block == nullptr) {
        return;
    }
    // Differs from extraction for negative sizes: those must fail here, while an extraction ends
    // in "Done" with an empty file. A size of zero is shown as empty text wherever the block lies.
    const bool expectShown = block->size == 0 || (block->size > 0 && Inside(*block));
    if (shown != expectShown) {
        Fault(where + (shown ? "shown" : "failed") + " for data from " +
              std::to_string(block->start) + " to " + std::to_string(block->end) + " in " +
              std::to_string(archive_.size()) + " bytes");
    }
    if (shown && text != BlockBytes(*block)) {
        Fault(where + "the text's " + std::to_string(text.size()) +
              " bytes are not the block's bytes");
    }
}

// Relies on the model's blocks being numbered from 1 without gaps, so block 1 is at index 0. The
// pointer goes into model_ and is good only until the next Run replaces the model.
const DirectoryModel::Block* OperationAudit::ModelBlock(int32_t blockNumber) const {
    const auto& blocks = model_.Blocks();
    if (blockNumber < 1 || static_cast<std::size_t>(blockNumber) > blocks.size()) {
        return nullptr;
    }
    return &blocks[static_cast<std::size_t>(blockNumber) - 1];
}

// The end is exclusive: in an archive of 100 bytes, data from 90 to 100 is inside and data from 90
// to 101 is not. The first two tests ensure the end is not negative before it is cast to an
// unsigned type.
bool OperationAudit::Inside(const DirectoryModel::Block& block) const {
    return block.start >= 0 && block.end >= block.start &&
           static_cast<std::size_t>(block.end) <= archive_.size();
}

// Data outside the archive gives an empty string too, which keeps substr from throwing or
// returning a shortened block.
std::string OperationAudit::BlockBytes(const DirectoryModel::Block& block) const {
    if (block.size <= 0 || !Inside(block)) {
        return {};
    }
    return archive_.substr(static_cast<std::size_t>(block.start),
                           static_cast<std::size_t>(block.size));
}

void OperationAudit::Fault(const std::string& text) {
    faults_.push_back(text);
}

} // namespace korvex::test
