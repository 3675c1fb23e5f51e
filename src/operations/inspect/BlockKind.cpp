/*
 * Classifies block names by looking up their lower-cased last three characters in one constant
 * table and hands out references into that table. The lookup takes the first row that matches, and
 * a row's place also serves as its filter index, so reordering rows changes both.
 */
#include "operations/inspect/BlockKind.h"

#include <string>

namespace korvex {

namespace {

constexpr std::array<BlockKind, 9> Kinds = {{
    {"aud", "Audio (*.aud)", "*.aud", BlockKind::AudioIcon, false},
    {"ast", "Audio Resource (*.ast)", "*.ast", BlockKind::AudioIcon, false},
    {"ldf", "Level Description File (*.ldf)", "*.ldf", BlockKind::TextIcon, true},
    {"pal", "Palette (*.pal)", "*.pal", BlockKind::PaletteIcon, false},
    {"smk", "Smacker Video (*.smk)", "*.smk", BlockKind::VideoIcon, false},
    {"spr", "Sprite (*.spr)", "*.spr", BlockKind::SpriteIcon, false},
    {"txt", "Text (*.txt)", "*.txt", BlockKind::TextIcon, true},
    {"udf", "Unknown (*.udf)", "*.udf", BlockKind::OtherIcon, false},
    {"", "All Files (*.*)", "*.*", BlockKind::OtherIcon, false},
}};

} // namespace

const std::array<BlockKind, 9>& BlockKind::All() {
    return Kinds;
}

std::string BlockKind::Filter() const {
    return std::string(Description).append("|").append(Pattern);
}

std::string BlockKind::ExtensionOf(std::string_view name) {
    std::string extension(name.substr(name.size() > 3 ? name.size() - 3 : 0));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

const BlockKind& BlockKind::Of(std::string_view name) {
    const std::string extension = ExtensionOf(name);
    for (const BlockKind& kind : Kinds) {
        if (kind.Extension == extension) {
            return kind;
        }
    }
    // The catch-all row must stay last, because names that match no row end here.
    return Kinds.back();
}

// Works by pointer distance from the table's start, so it holds only for the table's own elements,
// not for a copy. "NOTES.TXT" gives "txt", the seventh row, hence 7.
int BlockKind::Number() const {
    return static_cast<int>(this - Kinds.data()) + 1;
}

} // namespace korvex
