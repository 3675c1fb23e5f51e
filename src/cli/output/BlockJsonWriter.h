#pragma once

#include "format/BlockTables.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace korvex::cli {

// Writes the blocks of list --json and list --jsonl one object at a time, so
// that the memory it needs does not grow with the blocks. Each object holds
// block, name (UTF-8), name_bytes (hex), size, offset (data start) and end.
// Array gives what one JSON array of those objects dumped with an indent of
// two gives, byte for byte; Lines gives one compact object per line.
class BlockJsonWriter {
public:
    enum class Format { Array, Lines };

    BlockJsonWriter(std::FILE* out, Format format) : out_(out), format_(format) {}

    // Writes one block's object; false once a write failed.
    bool Write(const BlockTables& tables, int32_t block);
    // Closes the array (nothing for Lines) and flushes; false when any write
    // failed.
    bool Finish();

    static std::string Hex(std::string_view bytes);

private:
    bool Put(const std::string& text);

    std::FILE* out_;
    Format format_;
    bool first_ = true;
    bool failed_ = false;
    std::string text_; // one object, reused between objects
};

} // namespace korvex::cli
