#pragma once

#include <array>
#include <string_view>

namespace korvex {

// The kinds of block the program tells apart by the extension of a block's
// name: the last three characters in lower case, the whole name when it is
// shorter, no dot needed ("ctxt" ends in "txt").
//
// This table is the one place that knows them: the save dialog's filters and
// their order, the filter preselected for a block, the block list's icons and
// which blocks can be viewed as text all come from it.
struct BlockKind {
    // The icon numbers of the block list.
    enum Icon {
        OtherIcon = 1,
        AudioIcon = 2,
        PaletteIcon = 3,
        VideoIcon = 4,
        SpriteIcon = 5,
        TextIcon = 6
    };

    std::string_view Extension; // empty for the catch-all kind
    std::string_view Description;
    std::string_view Pattern;
    Icon IconNumber;
    bool ViewableAsText;

    // The save dialog's filter pair, "Audio (*.aud)|*.aud".
    std::string Filter() const;

    // Every kind in the save dialog's order; the last one takes every name.
    static const std::array<BlockKind, 9>& All();
    // The kind of a block name (its bytes, or any text whose first 256 code
    // points are Latin-1).
    static const BlockKind& Of(std::string_view name);
    // The extension of a name, in lower case.
    static std::string ExtensionOf(std::string_view name);
    // The position of kind in All(), counted from 1: the save dialog's filter index.
    int Number() const;
};

} // namespace korvex
