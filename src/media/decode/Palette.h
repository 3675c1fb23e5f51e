#pragma once

#include "media/BlockBytes.h"
#include "media/MediaOutcome.h"
#include "media/MediaType.h"

#include <cstdint>
#include <vector>

namespace korvex::media {

// A palette block's colours, each 0xFFRRGGBB.
//
// 768 bytes of red, green, blue: 8-bit values, or 6-bit VGA values when
// every byte is at most 63, widened as (v << 2) | (v >> 4) so 63 gives 255;
// 1024 bytes of red, green, blue and a fourth byte left out (told by that
// byte being the same in every entry); a RIFF PAL
// file; a JASC-PAL text.
struct Palette {
    std::vector<uint32_t> Colours;

    static MediaOutcome Read(const BlockBytes& bytes, MediaFormat format, Palette& palette);
    // The same for bytes in memory.
    static MediaOutcome Decode(const unsigned char* data, std::size_t size, MediaFormat format,
                               Palette& palette);

    // The format of a raw palette of size bytes (768 or 1024), or Unknown.
    static MediaFormat RawFormat(const unsigned char* data, std::size_t size);

    // The largest palette block read: a JASC text of 65536 lines fits.
    static constexpr int64_t MaxBytes = 1024 * 1024;
};

} // namespace korvex::media
