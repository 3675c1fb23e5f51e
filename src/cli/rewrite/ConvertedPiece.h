#pragma once

#include "format/BlockTables.h"

#include <cstdint>
#include <string>

namespace korvex {
class ArchiveFile;
}

namespace korvex::cli {

// The new data of a block given as replace --convert BLOCK=FILE: the PNG or
// WAV file converted into the block's own format, in memory. A resampled
// sound is told on standard error.
class ConvertedPiece {
public:
    // False with the sentence to show when the block's format cannot be
    // written or the file does not fit the block; nothing is written then.
    static bool Make(const ArchiveFile& archive, const BlockTables& tables, int32_t block,
                     const std::string& path, std::string& converted, std::string& error);
};

} // namespace korvex::cli
