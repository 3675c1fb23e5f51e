#pragma once

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"
#include "format/BlockTables.h"
#include "io/PageBuffer.h"
#include "operations/search/SearchMatch.h"
#include "operations/search/SearchPattern.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvex {

// Searches blocks' data for a pattern, one block at a time, for one thread.
//
// Where every form's matches have a known length L the data is read in
// pieces of PieceSize bytes, the last L - 1 bytes of each piece kept before
// the next, so a match across two pieces is found once and a block of any
// size takes one piece of memory. A regular expression whose matches may be
// of any length reads the whole block. Within a form the matches do not
// overlap (each search goes on after the match before); matches of several
// forms at the same bytes are one match naming every form.
class BlockSearch {
public:
    static constexpr int32_t PieceSize = 256 * 1024;

    explicit BlockSearch(const SearchPattern& pattern);
    ~BlockSearch();
    BlockSearch(const BlockSearch&) = delete;
    BlockSearch& operator=(const BlockSearch&) = delete;

    // Searches the block of the tables in archive, stopping each form after
    // limit matches (0: no limit); context fills SearchMatch::Context.
    //
    // With from and to, only the matches that start in [from, to) of the
    // block's data are searched for (to < 0: its end), reading up to the
    // longest match's length - 1 bytes past to; the context still comes
    // from the whole block. Where the pattern is Splittable() the stretches
    // of a block, put together in order, give what the whole block gives;
    // otherwise only the whole block is exact.
    BlockMatches Run(ArchiveFile& archive, const BlockTables& tables, int32_t block, int64_t limit,
                     bool context, int64_t from = 0, int64_t to = -1);

private:
    struct Found {
        int64_t offset;
        int64_t length;
        std::size_t form;
        std::string context;
        int32_t before;
    };
    // Searches buffer (holding the block's bytes from bufferStart on) for
    // every form from where each may go on; false with error set on a
    // failure of the regular expression or of a context read.
    bool SearchBuffer(BlockReader& reader, const unsigned char* buffer, std::size_t length,
                      int64_t bufferStart, int64_t limit, bool context, std::string& error);

    const SearchPattern& pattern_;
    std::vector<std::unique_ptr<RegexFinder::Scratch>> scratch_;
    std::vector<int64_t> next_;  // per form: where its next match may start
    std::vector<int64_t> count_; // per form: matches found in this block
    std::vector<Found> found_;
    PageBuffer piece_;
};

} // namespace korvex
