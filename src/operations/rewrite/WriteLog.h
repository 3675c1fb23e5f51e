#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvex {

// One run of the new archive as PieceWriter wrote it: Length bytes at Output
// that came from the plan's piece number Piece (its index in
// RewritePlan::Pieces()), from PieceOffset bytes after the piece's start.
// Kernel: the kernel moved them from the piece's file (copy_file_range);
// otherwise the program read them into its buffer and wrote them itself, and
// Hash is HashBytes of those bytes with every patched position zeroed, as the
// source held them (the patches are laid after hashing).
struct WrittenStretch {
    int64_t Output = 0;
    int64_t Length = 0;
    std::size_t Piece = 0;
    int64_t PieceOffset = 0;
    bool Kernel = false;
    uint64_t Hash = 0;
};

// Every byte of a new archive, in the order written (by Output).
using WriteLog = std::vector<WrittenStretch>;

} // namespace korvex
