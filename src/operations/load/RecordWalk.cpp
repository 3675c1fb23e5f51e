/*
 * Steps through the directory one entry per call: Next reads the entry at position_, follows its
 * Offset to the block header, then moves position_ past the entry.
 */
#include "operations/load/RecordWalk.h"

#include "format/BlockReader.h"
#include "format/Int32Math.h"

#include <string>

namespace korvex {

bool RecordWalk::Next(int32_t block, DirEntry& entry, BlockHeader& header, FileError& error) {
    if (!archive_.ReadDirEntry(position_, entry, error)) {
        error.Text = BlockReader::Failure(block, error.Text);
        return false;
    }
    if (!archive_.ReadBlockHeader(entry.Offset, header, error)) {
        error.Text = BlockReader::Failure(block, error.Text);
        return false;
    }
    // An entry takes Length + 4 bytes: at position 37 with Length 40, the next one starts at 81.
    int32_t step = 0;
    int32_t next = 0;
    if (!CheckedAdd(entry.Length, 4, step) || !CheckedAdd(position_, step, next)) {
        error.Set(
            0, BlockReader::Failure(block, "The next directory entry (after the entry at offset " +
                                               std::to_string(position_) + " with length " +
                                               std::to_string(entry.Length) +
                                               ") lies outside the 32-bit range."));
        return false;
    }
    // Only a following entry needs a step forward; the last entry's length
    // is never used.
    if (step <= 0 && block < count_) {
        error.Set(0, BlockReader::Failure(block, "The directory entry at offset " +
                                                     std::to_string(position_) + " has length " +
                                                     std::to_string(entry.Length) +
                                                     ", which does not lead on to a next entry."));
        return false;
    }
    // Reached only on success, so a failed call leaves position_ at the entry it failed on.
    position_ = next;
    return true;
}

} // namespace korvex
