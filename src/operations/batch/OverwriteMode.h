#pragma once

namespace korvex {

// What a batch extraction does with a file that already exists where a
// block's file is to go.
enum class OverwriteMode {
    Never,  // leave it and skip the block
    Always, // replace it with the block's bytes
    Rename, // keep it and write the block under the next free numbered name
};

} // namespace korvex
