/*
 * Finds the matches of a pattern's forms in one block, or in a stretch of it. Run reads the data
 * in overlapping pieces, or whole when a match has no greatest length, and gives each buffer to
 * SearchBuffer, which gathers raw finds in found_ while next_ and count_ carry each form's
 * position and count from one buffer to the next. Run then sorts the finds, merges equal ones and
 * applies the limit. These members are reset by each Run while the scratch and the piece buffer
 * are reused, so one object must not run two searches at once.
 */
#include "operations/search/BlockSearch.h"

#include "format/BlockReader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace korvex {

namespace {

// Reads count bytes of the block at offset; false with the reader's
// description.
bool ReadInto(BlockReader& reader, int64_t offset, unsigned char* destination, std::size_t count,
              std::string& error) {
    std::size_t got = 0;
    FileError failure;
    if (!reader.ReadAt(offset, destination, count, got, failure)) {
        error = failure.Text;
        return false;
    }
    return true;
}

} // namespace

BlockSearch::BlockSearch(const SearchPattern& pattern) : pattern_(pattern) {
    // Holds one entry per form, null for a fixed one, so that scratch_[f] belongs to Forms()[f].
    for (const SearchPattern::Form& form : pattern.Forms()) {
        scratch_.push_back(form.regex ? std::make_unique<RegexFinder::Scratch>(*form.regex)
                                      : nullptr);
    }
}

BlockSearch::~BlockSearch() = default;

// Searches one buffer whose first byte lies at bufferStart in the block; finds are recorded in
// block offsets. False means that the regular expression or a read for context failed, not that
// nothing was found.
bool BlockSearch::SearchBuffer(BlockReader& reader, const unsigned char* buffer, std::size_t length,
                               int64_t bufferStart, int64_t limit, bool context,
                               std::string& error) {
    const auto& forms = pattern_.Forms();
    for (std::size_t f = 0; f < forms.size(); ++f) {
        const SearchPattern::Form& form = forms[f];
        // The limit holds for each form on its own, because the forms are searched one after the
        // other and a later form may match at a smaller offset.
        while (limit == 0 || count_[f] < limit) {
            // Skips what this form has already matched in the bytes kept from the piece before:
            // with bufferStart 1000 and next_ 1003 the search starts at index 3, with next_ 990 at
            // index 0.
            const int64_t from = std::max<int64_t>(next_[f] - bufferStart, 0);
            if (from >= static_cast<int64_t>(length)) {
                break;
            }
            std::size_t start = 0;
            std::size_t matched = 0;
            if (form.fixed) {
                start = form.fixed->Find(buffer, length, static_cast<std::size_t>(from));
                if (start == FixedFinder::npos) {
                    break;
                }
                matched = form.fixed->Length();
            } else {
                const auto result =
                    form.regex->Find(*scratch_[f], buffer, length, static_cast<std::size_t>(from),
                                     start, matched, error);
                if (result == RegexFinder::Result::Failed) {
                    return false;
                }
                if (result == RegexFinder::Result::None) {
                    break;
                }
            }
            const int64_t offset = bufferStart + static_cast<int64_t>(start);
            const auto size = static_cast<int64_t>(matched);
            // Matches of one form do not overlap. The loop moves forward only because a match is
            // at least one byte long.
            next_[f] = offset + size;
            ++count_[f];
            Found found{offset, size, f, {}, 0};
            if (context) {
                const int64_t first = std::max<int64_t>(offset - SearchMatch::ContextBytes, 0);
                const int64_t end =
                    std::min<int64_t>(offset + size + SearchMatch::ContextBytes, reader.Size());
                // Tells where the match starts within its context; it is less than ContextBytes
                // near the block's start, such as 0 for a match at offset 0.
                found.before = static_cast<int32_t>(offset - first);
                // The context can reach outside the buffer on either side, even before from, since
                // it is bounded by the block and not by the stretch.
                if (first >= bufferStart && end <= bufferStart + static_cast<int64_t>(length)) {
                    found.context.assign(reinterpret_cast<const char*>(buffer) +
                                             (first - bufferStart),
                                         static_cast<std::size_t>(end - first));
                } else {
                    // Beyond the piece: read it on its own.
                    found.context.resize(static_cast<std::size_t>(end - first));
                    std::size_t got = 0;
                    FileError failure;
                    if (!reader.ReadAt(first,
                                       reinterpret_cast<unsigned char*>(found.context.data()),
                                       static_cast<std::size_t>(end - first), got, failure)) {
                        error = failure.Text;
                        return false;
                    }
                }
            }
            found_.push_back(std::move(found));
        }
    }
    return true;
}

BlockMatches BlockSearch::Run(ArchiveFile& archive, const BlockTables& tables, int32_t block,
                              int64_t limit, bool context, int64_t from, int64_t to) {
    BlockMatches result;
    result.Block = block;
    BlockReader reader;
    FileError failure;
    if (!reader.Locate(tables, block, failure)) {
        result.Error = failure.Text;
        return result;
    }
    if (!reader.Attach(archive, failure)) {
        result.Error = BlockReader::Failure(block, failure.Text);
        return result;
    }
    const std::size_t forms = pattern_.Forms().size();
    const int64_t size = reader.Size();
    // from is clamped first because it is the lower bound for to: in a block of 100 bytes, a from
    // of 120 becomes 100, to becomes 100 as well, and nothing is searched.
    from = std::clamp<int64_t>(from, 0, size);
    to = to < 0 ? size : std::clamp<int64_t>(to, from, size);
    // Starting every form at from keeps earlier matches out even where the whole block is read.
    next_.assign(forms, from);
    count_.assign(forms, 0);
    found_.clear();

    const int64_t longest = pattern_.MaxLength();
    std::string error;
    bool searched = true;
    if (size == 0 || from == to) {
        // No bytes, no match (a regular expression matches nothing empty).
    } else if (longest == 0) {
        // A regular expression of any length: the whole block at once.
        std::unique_ptr<unsigned char[]> whole(
            new (std::nothrow) unsigned char[static_cast<std::size_t>(size)]);
        // Running out of memory becomes this block's error instead of an exception.
        if (!whole) {
            result.Error = BlockReader::Failure(block, "There is not enough memory to hold its " +
                                                           std::to_string(size) +
                                                           " bytes for the regular expression.");
            return result;
        }
        searched = ReadInto(reader, 0, whole.get(), static_cast<std::size_t>(size), error) &&
                   SearchBuffer(reader, whole.get(), static_cast<std::size_t>(size), 0, limit,
                                context, error);
    } else {
        // A match cut off by a piece's end has at most longest - 1 of its bytes there, so keeping
        // that many lets the next buffer hold it whole.
        const auto keep = static_cast<std::size_t>(longest - 1);
        const std::size_t capacity = keep + static_cast<std::size_t>(PieceSize);
        // The buffer stays with the object for later blocks and is allocated again only when it is
        // too small.
        if (piece_.Capacity() < capacity && !piece_.Allocate(capacity)) {
            result.Error =
                BlockReader::Failure(block, "There is not enough memory for a piece buffer of " +
                                                std::to_string(capacity) + " bytes.");
            return result;
        }
        unsigned char* buffer = piece_.Data();
        std::size_t held = 0; // bytes kept from the piece before
        // A match starting before to may run on up to longest - 1 bytes.
        const int64_t readEnd = std::min<int64_t>(size, to + longest - 1);
        for (int64_t at = from; at < readEnd && searched;) {
            const auto count = static_cast<int32_t>(std::min<int64_t>(PieceSize, readEnd - at));
            searched = ReadInto(reader, at, buffer + held, static_cast<std::size_t>(count), error);
            if (!searched) {
                break;
            }
            const std::size_t length = held + static_cast<std::size_t>(count);
            // With longest 5 and pieces of 10 bytes, the first buffer holds 0 to 9 and the second
            // starts at 6, so a match over 8 to 12 is found there.
            const int64_t bufferStart = at - static_cast<int64_t>(held);
            searched = SearchBuffer(reader, buffer, length, bufferStart, limit, context, error);
            at += count;
            // Reading stops early only when there is a limit and every form has reached it; a form
            // still below it may have matches that belong among the first ones.
            bool done = limit != 0;
            for (std::size_t f = 0; f < forms && done; ++f) {
                done = count_[f] >= limit;
            }
            if (done) {
                break;
            }
            held = std::min(keep, length);
            // memmove, because the kept bytes may overlap their new place when they are more than
            // half of the buffer.
            std::memmove(buffer, buffer + length - held, held);
        }
    }
    // Finds made before the failure are dropped, so a result carries either an error or matches,
    // not both.
    if (!searched) {
        result.Error = BlockReader::Failure(block, error);
        return result;
    }

    // A shorter form may have matched past to: that match is the next
    // stretch's.
    if (to < size) {
        // With to 40 and longest 5, bytes up to 43 are read, and a form of two bytes can match at
        // 42.
        found_.erase(std::remove_if(found_.begin(), found_.end(),
                                    [to](const Found& found) { return found.offset >= to; }),
                     found_.end());
    }
    // In offset order; the same bytes matched by several forms are one match.
    std::sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
        return a.offset != b.offset   ? a.offset < b.offset
               : a.length != b.length ? a.length < b.length
                                      : a.form < b.form;
    });
    const auto& all = pattern_.Forms();
    for (Found& found : found_) {
        // Comparing with the last match is enough, as sorting puts equal finds side by side.
        // Labels are joined in the order of the forms, and the first find's context serves for
        // all, being cut from the same offsets.
        if (!result.Matches.empty() && result.Matches.back().Offset == found.offset &&
            result.Matches.back().Length == found.length) {
            result.Matches.back().Encoding += "," + all[found.form].label;
            continue;
        }
        SearchMatch match;
        match.Offset = found.offset;
        match.Length = found.length;
        match.Encoding = all[found.form].label;
        match.Context = std::move(found.context);
        match.Before = found.before;
        result.Matches.push_back(std::move(match));
    }
    // Two forms with a limit of 10 can bring 20 matches; the first 10 by offset stay.
    if (limit != 0 && static_cast<int64_t>(result.Matches.size()) > limit) {
        result.Matches.resize(static_cast<std::size_t>(limit));
    }
    return result;
}

} // namespace korvex
