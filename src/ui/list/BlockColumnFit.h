#pragma once

namespace korvex {

class BlockListView;

// The width of the block list's "Block" column after a load: wide enough
// for the largest block number listed, drawn as the list draws it, and never
// narrower than the column's described width.
class BlockColumnFit {
public:
    static void Apply(BlockListView& view, int column, int describedWidth);
    // The width the column needs for numbers up to largest.
    static int Needed(const BlockListView& view, int column, int largest);
};

} // namespace korvex
