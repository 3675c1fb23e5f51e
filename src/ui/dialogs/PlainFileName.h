#pragma once

#include <QString>

#include <cstdint>

namespace korvex {

// A block's name as the list shows it made into the name of a file in the
// output folder, by the rule the batch uses (SafeFileName): a name is raw
// bytes from the archive and may hold path separators or be "..", which
// would point the save dialog somewhere else.
class PlainFileName {
public:
    // Every "/", "\" and control character becomes "_"; an empty name, "."
    // or ".." gives the block number.
    static QString Of(const QString& name, int32_t blockNumber);
};

} // namespace korvex
