/*
 * Rewrites the colours of a palette block from a 16 x 16 picture while keeping the block's form.
 * Write reads the whole block and decodes it, which both checks it and gives the count of entries.
 * EntryOf then takes that many pixels in row order as red, green and blue. Raw triplets are built
 * from nothing, while the other forms start from the old bytes or text so that what is not a
 * colour survives.
 */
#include "media/encode/PaletteWriter.h"

#include "media/decode/Palette.h"

#include <cstring>

namespace korvex::media {

namespace {

MediaOutcome Damaged(const std::string& what) {
    return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, what);
}

// Entry i of the picture as red, green, blue.
void EntryOf(const VideoFrame& picture, std::size_t i, unsigned char rgb[3]) {
    if (picture.PixelLayout == VideoFrame::Layout::Indexed8) {
        const uint32_t colour = picture.Colours[picture.Pixels[i]];
        // Colours holds 0xAARRGGBB, so red is at bit 16; 0xFF102030 gives 16, 32, 48 and the alpha
        // is dropped.
        rgb[0] = static_cast<unsigned char>(colour >> 16);
        rgb[1] = static_cast<unsigned char>(colour >> 8);
        rgb[2] = static_cast<unsigned char>(colour);
        return;
    }
    // Rgba32 pixels already start with red, green and blue, so the first three of the four bytes
    // are copied.
    std::memcpy(rgb, picture.Pixels.data() + 4 * i, 3);
}

// The last byte is widened before the shift, because 128 or more shifted by 24 would not fit an
// int. The bytes 04 04 00 00 give 1028.
uint32_t Little32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Where the entries of a RIFF PAL's data chunk start (Palette checked the
// chunk when it read the block).
std::size_t RiffEntries(const std::string& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The first chunk follows the 12 bytes of the RIFF header: the tag, the size and the form
    // type.
    std::size_t at = 12;
    while (at + 8 <= data.size()) {
        const uint32_t length = Little32(bytes + at + 4);
        if (std::memcmp(bytes + at, "data", 4) == 0) {
            // Skips the chunk's 8-byte header and the 4 bytes of version and entry count. A data
            // chunk at 12 has its first entry at 24.
            return at + 12;
        }
        // RIFF pads a chunk of odd length with one byte: a chunk at 12 with length 5 is followed
        // by one at 12 + 8 + 5 + 1 = 26.
        at += 8 + length + (length & 1);
    }
    return std::string::npos;
}

// The JASC text with its entries written anew: the three header lines as
// they were, then a line of red, green and blue an entry, ended as the
// block's lines are, then whatever followed the old entries.
MediaOutcome WriteJasc(const std::string& data, const VideoFrame& picture, std::size_t count,
                       std::string& written) {
    const std::size_t firstEnd = data.find('\n');
    // The first line alone decides the ending used for every new entry line.
    const bool crlf = firstEnd != std::string::npos && firstEnd > 0 && data[firstEnd - 1] == '\r';
    const char* ending = crlf ? "\r\n" : "\n";
    std::size_t at = 0;
    const auto skipLine = [&] {
        const std::size_t end = data.find('\n', at);
        at = end == std::string::npos ? data.size() : end + 1;
    };
    for (int line = 0; line < 3; ++line) {
        skipLine();
    }
    written = data.substr(0, at);
    // A header that stops without a line break gets one, or the first entry would join its last
    // line.
    if (written.empty() || written.back() != '\n') {
        written += ending;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Steps over one old line for each new one, so that at ends just past the old entries.
        // With 256 entries that is 259 lines in all, counting the header. Once the text has run
        // out, at stays at its end and the final substr adds nothing.
        skipLine();
        unsigned char rgb[3];
        EntryOf(picture, i, rgb);
        written += std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " +
                   std::to_string(rgb[2]) + ending;
    }
    written += data.substr(at);
    return MediaOutcome::Done();
}

} // namespace

MediaOutcome PaletteWriter::Write(const BlockBytes& block, MediaFormat format,
                                  const VideoFrame& picture, std::string& written) {
    if (picture.Width != 16 || picture.Height != 16) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Range,
                                    "The picture is " + std::to_string(picture.Width) + " x " +
                                        std::to_string(picture.Height) +
                                        " pixels, a palette's is 16 x 16.");
    }
    // Checked before the buffer is allocated, so an oversized block costs no memory.
    if (block.Size() > Palette::MaxBytes) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Limit,
                                    "The palette's " + std::to_string(block.Size()) +
                                        " bytes are more than a palette can be.");
    }
    std::string data(static_cast<std::size_t>(block.Size()), '\0');
    if (block.ReadAt(0, reinterpret_cast<unsigned char*>(data.data()), block.Size()) !=
        block.Size()) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Read, "Cannot read the block.");
    }
    Palette old;
    const MediaOutcome read = Palette::Decode(reinterpret_cast<const unsigned char*>(data.data()),
                                              data.size(), format, old);
    if (!read.IsDone()) {
        return read;
    }
    const std::size_t count = old.Colours.size();
    // The picture has 256 pixels, and EntryOf reads pixel i for each i below count, so a larger
    // count would read past them.
    if (count > 256) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Range,
                                    "The palette has " + std::to_string(count) +
                                        " colours, more than a 16 x 16 picture holds.");
    }
    unsigned char rgb[3];
    switch (format) {
    case MediaFormat::PaletteRgb:
    case MediaFormat::PaletteVga:
        written.clear();
        for (std::size_t i = 0; i < count; ++i) {
            EntryOf(picture, i, rgb);
            for (const unsigned char v : rgb) {
                // A VGA entry has 6 bits a colour: 255 becomes 63 and 200 becomes 50. The two low
                // bits are lost.
                written.push_back(
                    static_cast<char>(format == MediaFormat::PaletteVga ? v >> 2 : v));
            }
        }
        return MediaOutcome::Done();
    case MediaFormat::PaletteRgba:
        written = data;
        for (std::size_t i = 0; i < count; ++i) {
            EntryOf(picture, i, rgb);
            // Only three of each entry's four bytes are overwritten, so the fourth stays as copied
            // from the block.
            std::memcpy(written.data() + 4 * i, rgb, 3);
        }
        return MediaOutcome::Done();
    case MediaFormat::PaletteRiff: {
        const std::size_t entries = RiffEntries(data);
        // The entries must also fit in the block, as they are written in place: 256 entries
        // starting at 24 need 1048 bytes. Too short a chunk gives the same message as a lacking
        // one.
        if (entries == std::string::npos || entries + 4 * count > data.size()) {
            return Damaged("The RIFF palette has no data chunk.");
        }
        written = data;
        for (std::size_t i = 0; i < count; ++i) {
            EntryOf(picture, i, rgb);
            std::memcpy(written.data() + entries + 4 * i, rgb, 3);
        }
        return MediaOutcome::Done();
    }
    case MediaFormat::PaletteJasc:
        return WriteJasc(data, picture, count, written);
    default:
        return MediaOutcome::Failed(MediaOutcome::Kind::Unsupported, "The block is no palette.");
    }
}

} // namespace korvex::media
