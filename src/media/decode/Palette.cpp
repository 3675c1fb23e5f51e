/*
 * Turns a palette block into a list of opaque colours, whichever of the five layouts it comes in.
 * Read checks the block's size, loads it into memory and hands it to Decode, which picks the
 * parser by the format the caller names and can also be called directly on bytes in memory. Raw
 * palettes carry no signature, so RawFormat tells them apart by size and byte values, and its
 * answer can serve as that format. After a failure the palette may be partly filled, so its
 * colours count only when the outcome is done.
 */
#include "media/decode/Palette.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace korvex::media {

namespace {

// Each channel is cut to 8 bits so that a larger value cannot spill into its neighbour, and the
// top byte makes the colour opaque: 255, 128, 0 gives 0xFFFF8000.
uint32_t Colour(unsigned red, unsigned green, unsigned blue) {
    return 0xFF000000u | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
}

// Repeats the top two of the six bits in the two low places, so both ends of the range are
// reached: 63 gives 252 | 3 = 255, 32 gives 128 | 2 = 130. A plain shift would stop at 252.
unsigned Widen(unsigned v) {
    return (v << 2) | (v >> 4);
}

// Joined byte by byte, so neither the alignment of p nor the machine's byte order matters. The
// last byte is cast first because a signed int overflows when 128 or more is shifted by 24.
uint32_t Little32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

MediaOutcome Damaged(const std::string& what) {
    return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, what);
}

// "data" chunk of a RIFF PAL: version, count, then four bytes an entry.
MediaOutcome DecodeRiff(const unsigned char* data, std::size_t size, Palette& palette) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "PAL ", 4) != 0) {
        return Damaged("The RIFF palette has no PAL header.");
    }
    std::size_t at = 12;
    // The condition keeps a chunk's name and length inside the block, and keeps size - at - 8
    // below from wrapping under zero.
    while (at + 8 <= size) {
        const uint32_t length = Little32(data + at + 4);
        if (std::memcmp(data + at, "data", 4) == 0) {
            // The version and the count take 4 bytes, so a shorter chunk cannot hold them.
            if (length < 4 || length > size - at - 8) {
                return Damaged("The RIFF palette's data runs past the block's end.");
            }
            const unsigned count = data[at + 10] | data[at + 11] << 8;
            // 256 colours need 4 + 1024 = 1028 bytes. A longer chunk is accepted and its rest
            // ignored.
            if (count == 0 || 4 + 4ull * count > length) {
                return Damaged("The RIFF palette claims " + std::to_string(count) +
                               " colours, more than its data holds.");
            }
            palette.Colours.clear();
            const unsigned char* entry = data + at + 12;
            for (unsigned i = 0; i < count; ++i, entry += 4) {
                palette.Colours.push_back(Colour(entry[0], entry[1], entry[2]));
            }
            return MediaOutcome::Done();
        }
        if (length > size - at - 8) {
            break;
        }
        // Chunks start at even offsets, so an odd length is followed by a padding byte: a length
        // of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    return Damaged("The RIFF palette has no data chunk.");
}

// "JASC-PAL", "0100", the count, then a line of red, green and blue each.
MediaOutcome DecodeJasc(const unsigned char* data, std::size_t size, Palette& palette) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    // Gives the next line without its LF or CR LF, and false once the text is used up. A last line
    // without a newline still counts: at then becomes size + 1, which the first test takes as the
    // end.
    auto line = [&](std::string& out) {
        if (at >= text.size()) {
            return false;
        }
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        out = text.substr(at, end - at);
        if (!out.empty() && out.back() == '\r') {
            out.pop_back();
        }
        at = end + 1;
        return true;
    };
    std::string header;
    std::string version;
    std::string countLine;
    // The version line has to be there, but its value is not compared.
    if (!line(header) || header != "JASC-PAL" || !line(version) || !line(countLine)) {
        return Damaged("The JASC palette has no header.");
    }
    char* end = nullptr;
    const unsigned long count = std::strtoul(countLine.c_str(), &end, 10);
    // strtoul leaves end at the start when it finds no digits. The upper bound also limits how far
    // the loop below can run.
    if (end == countLine.c_str() || count == 0 || count > 65536) {
        return Damaged("The JASC palette's count \"" + countLine +
                       "\" is not a number of colours.");
    }
    palette.Colours.clear();
    for (unsigned long i = 0; i < count; ++i) {
        std::string entry;
        unsigned red = 0;
        unsigned green = 0;
        unsigned blue = 0;
        if (!line(entry) || std::sscanf(entry.c_str(), "%u %u %u", &red, &green, &blue) != 3 ||
            red > 255 || green > 255 || blue > 255) {
            return Damaged("The JASC palette ends or is damaged at colour " +
                           std::to_string(i + 1) + " of " + std::to_string(count) + ".");
        }
        palette.Colours.push_back(Colour(red, green, blue));
    }
    return MediaOutcome::Done();
}

} // namespace

MediaFormat Palette::RawFormat(const unsigned char* data, std::size_t size) {
    if (size == 1024) {
        // The fourth byte of the entries is a flag or an alpha, the same in
        // every entry; a block of other 1024 bytes is no palette.
        for (std::size_t i = 7; i < size; i += 4) {
            if (data[i] != data[3]) {
                return MediaFormat::Unknown;
            }
        }
        return MediaFormat::PaletteRgba;
    }
    if (size != 768) {
        return MediaFormat::Unknown;
    }
    // One byte above 63 is enough to rule out 6-bit values.
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] > 63) {
            return MediaFormat::PaletteRgb;
        }
    }
    return MediaFormat::PaletteVga;
}

MediaOutcome Palette::Decode(const unsigned char* data, std::size_t size, MediaFormat format,
                             Palette& palette) {
    switch (format) {
    case MediaFormat::PaletteRgb:
    case MediaFormat::PaletteVga:
        // The exact size is required because the loop reads whole triples without checking each
        // one.
        if (size != 768) {
            return Damaged("A palette of 256 colours is 768 bytes, not " + std::to_string(size) +
                           ".");
        }
        palette.Colours.clear();
        for (std::size_t i = 0; i < size; i += 3) {
            palette.Colours.push_back(
                format == MediaFormat::PaletteVga
                    ? Colour(Widen(data[i]), Widen(data[i + 1]), Widen(data[i + 2]))
                    : Colour(data[i], data[i + 1], data[i + 2]));
        }
        return MediaOutcome::Done();
    case MediaFormat::PaletteRgba:
        if (size != 1024) {
            return Damaged("A palette of 256 four-byte colours is 1024 bytes, not " +
                           std::to_string(size) + ".");
        }
        palette.Colours.clear();
        for (std::size_t i = 0; i < size; i += 4) {
            palette.Colours.push_back(Colour(data[i], data[i + 1], data[i + 2]));
        }
        return MediaOutcome::Done();
    case MediaFormat::PaletteRiff:
        return DecodeRiff(data, size, palette);
    case MediaFormat::PaletteJasc:
        return DecodeJasc(data, size, palette);
    default:
        return MediaOutcome::Failed(MediaOutcome::Kind::Unsupported, "The block is no palette.");
    }
}

MediaOutcome Palette::Read(const BlockBytes& bytes, MediaFormat format, Palette& palette) {
    // Checked before the buffer is allocated, so an oversized block costs no memory.
    if (bytes.Size() > MaxBytes) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Limit,
                                    "The palette's " + std::to_string(bytes.Size()) +
                                        " bytes are more than a palette can be.");
    }
    std::vector<unsigned char> data(static_cast<std::size_t>(bytes.Size()));
    const int64_t got = bytes.ReadAt(0, data.data(), bytes.Size());
    // A negative result is an errno value with its sign turned. A short read is refused too, since
    // the unread tail of the buffer would otherwise pass for black colours.
    if (got != bytes.Size()) {
        return MediaOutcome::Failed(
            MediaOutcome::Kind::Read,
            got < 0 ? "Cannot read the block: " +
                          std::string(std::strerror(static_cast<int>(-got))) + "."
                    : "The block ends early.");
    }
    return Decode(data.data(), data.size(), format, palette);
}

} // namespace korvex::media
