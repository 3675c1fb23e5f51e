#include "media/convert/RgbPngWriter.h"

#include "media/MediaLimits.h"
#include "media/convert/Adler32.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvex::media {

struct RgbPngWriter::Stream {
    z_stream Z{};
    bool Ready = false;
};

namespace {

constexpr int Level = 2;

// out[i] = here[i] - above[i] for size bytes, sixteen at a time where the
// processor has SSE2.
void SubtractRow(uint8_t* out, const uint8_t* here, const uint8_t* above, std::size_t size) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(a, b));
    }
#endif
    for (; i < size; ++i) {
        out[i] = static_cast<uint8_t>(here[i] - above[i]);
    }
}

void Put32(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

// A chunk: its length, its type and data, and the CRC of type and data.
void PutChunk(std::string& out, const char* type, const uint8_t* data, std::size_t length) {
    Put32(out, static_cast<uint32_t>(length));
    const std::size_t typeAt = out.size();
    out.append(type, 4);
    if (length > 0) {
        out.append(reinterpret_cast<const char*>(data), length);
    }
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.data() + typeAt),
              static_cast<uInt>(4 + length));
    Put32(out, static_cast<uint32_t>(crc));
}

} // namespace

RgbPngWriter::RgbPngWriter() : stream_(std::make_unique<Stream>()) {}

RgbPngWriter::~RgbPngWriter() {
    if (stream_->Ready) {
        deflateEnd(&stream_->Z);
    }
}

MediaOutcome RgbPngWriter::Encode(const VideoFrame& frame, std::string& png) {
    const int64_t pixels = static_cast<int64_t>(frame.Width) * frame.Height;
    if (frame.Width <= 0 || frame.Height <= 0 || pixels > MediaLimits::MaxPixels) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Limit,
                                    "The frame's size cannot be encoded.");
    }
    const bool indexed = frame.PixelLayout == VideoFrame::Layout::Indexed8;
    if (frame.Pixels.size() < static_cast<std::size_t>(pixels) * (indexed ? 1 : 4)) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The frame lacks pixels.");
    }
    if (!stream_->Ready) {
        // The stream bare, its header and checksum written here; a smaller
        // hash than zlib's default, which is cleared for every frame and
        // for these rows finds the matches as well.
        if (deflateInit2(&stream_->Z, Level, Z_DEFLATED, -15, 7, Z_DEFAULT_STRATEGY) != Z_OK) {
            return MediaOutcome::Failed(MediaOutcome::Kind::Memory, "Out of memory.");
        }
        stream_->Ready = true;
    } else if (deflateReset(&stream_->Z) != Z_OK) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Decoder, "The PNG compression failed.");
    }
    // Deflate's second level (its fast matcher, a search of at most eight
    // earlier places), except that the search stops at a match of 64 bytes
    // rather than 16: the rows' long runs of zeros and repeats come out in
    // fewer, longer matches, the files smaller than the third level's at
    // the second's speed. A reset puts the level's own figures back, so
    // this follows it.
    if (deflateTune(&stream_->Z, 4, 5, 64, 8) != Z_OK) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Decoder, "The PNG compression failed.");
    }

    const std::size_t line = static_cast<std::size_t>(frame.Width) * 3;
    const std::size_t row = line + 1;
    rows_.resize(row * static_cast<std::size_t>(frame.Height));
    // A byte to spare: an indexed pixel is stored as four bytes, the fourth
    // overwritten by the next pixel.
    current_.resize(line + 1);
    above_.resize(line + 1);
    std::array<std::array<uint8_t, 4>, 256> colours{};
    if (indexed) {
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const uint32_t colour = frame.Colours[i];
            colours[i] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour), 0};
        }
    }
    uint32_t adler = Adler32::Start;
    for (int y = 0; y < frame.Height; ++y) {
        // The row's red, green, blue bytes, whatever the layout.
        uint8_t* rgb = current_.data();
        if (indexed) {
            const uint8_t* in = frame.Pixels.data() + static_cast<std::size_t>(y) * frame.Width;
            for (int x = 0; x < frame.Width; ++x, rgb += 3) {
                std::memcpy(rgb, colours[in[x]].data(), 4);
            }
        } else {
            const uint8_t* in = frame.Pixels.data() + static_cast<std::size_t>(y) * frame.Width * 4;
            for (int x = 0; x < frame.Width; ++x, rgb += 3, in += 4) {
                rgb[0] = in[0];
                rgb[1] = in[1];
                rgb[2] = in[2];
            }
        }
        // A video frame's rows mostly repeat the one above, wholly or in
        // part: the Up filter makes those bytes zeros, which deflate's
        // fastest levels pack as well as its default level packs the bare
        // rows, at a fraction of the time. The first row has none above;
        // Sub makes its runs of one colour zeros instead.
        uint8_t* const start = rows_.data() + row * static_cast<std::size_t>(y);
        uint8_t* out = start + 1;
        const uint8_t* here = current_.data();
        if (y == 0) {
            start[0] = 1; // Sub: each byte less the same colour's byte of the pixel before
            const std::size_t first = std::min<std::size_t>(3, line);
            std::memcpy(out, here, first);
            for (std::size_t i = first; i < line; ++i) {
                out[i] = static_cast<uint8_t>(here[i] - here[i - 3]);
            }
        } else {
            start[0] = 2; // Up: each byte less the byte above it
            SubtractRow(out, here, above_.data(), line);
        }
        // Summed while the row is at hand.
        adler = Adler32::Update(adler, start, row);
        current_.swap(above_);
    }

    z_stream& z = stream_->Z;
    packed_.resize(2 + deflateBound(&z, static_cast<uLong>(rows_.size())) + 4);
    // The zlib header: deflate with a 32 KiB window, a fast level.
    packed_[0] = 0x78;
    packed_[1] = 0x5E;
    z.next_in = rows_.data();
    z.avail_in = static_cast<uInt>(rows_.size());
    z.next_out = packed_.data() + 2;
    z.avail_out = static_cast<uInt>(packed_.size() - 6);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Decoder, "The PNG compression failed.");
    }
    std::size_t packed = packed_.size() - 4 - z.avail_out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        packed_[packed++] = static_cast<uint8_t>(adler >> shift);
    }

    png.clear();
    png.reserve(8 + 25 + 12 + packed + 12);
    png.append("\x89PNG\r\n\x1a\n", 8);
    uint8_t header[13] = {};
    const auto be32 = [](uint8_t* at, uint32_t value) {
        at[0] = static_cast<uint8_t>(value >> 24);
        at[1] = static_cast<uint8_t>(value >> 16);
        at[2] = static_cast<uint8_t>(value >> 8);
        at[3] = static_cast<uint8_t>(value);
    };
    be32(header, static_cast<uint32_t>(frame.Width));
    be32(header + 4, static_cast<uint32_t>(frame.Height));
    header[8] = 8; // bits a sample
    header[9] = 2; // RGB
    PutChunk(png, "IHDR", header, sizeof header);
    PutChunk(png, "IDAT", packed_.data(), packed);
    PutChunk(png, "IEND", nullptr, 0);
    return MediaOutcome::Done();
}

} // namespace korvex::media
