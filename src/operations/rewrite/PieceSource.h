#pragma once

#include "io/PosixFile.h"

#include <string>

namespace korvex {

// The file of a piece that is opened only while the piece is written or
// compared, so that a rewrite from many files holds one of them open at a
// time. Reopen opens it again and makes sure it is still the file the plan
// was made from (the same file, size and times).
class PieceSource {
public:
    virtual ~PieceSource() = default;
    // False with a sentence's end ("\"a.bin\" (block 3) has changed since
    // ...") when the file cannot be opened or is no longer the one planned.
    virtual bool Reopen(PosixFile& file, FileError& reason) const = 0;
};

} // namespace korvex
