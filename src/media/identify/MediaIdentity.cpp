/*
 * Works out what media a block holds from its first bytes, its size and, last of all, its name.
 * OfHead tries fixed signatures before header shapes, then raw palettes, text and FFmpeg's probe,
 * then the extension. Finding a format and accepting the block are separate: a header that claims
 * too much keeps its format and sets Refused. Of adds checks that read further into the block, for
 * formats found by content and not yet refused. The parsers share one MediaIdentity that they fill
 * in as they go.
 */
#include "media/identify/MediaIdentity.h"

#include "media/AvError.h"
#include "media/MediaLimits.h"
#include "media/decode/Palette.h"
#include "media/identify/DemuxerProbe.h"

#include "operations/inspect/BlockKind.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvex::media {

namespace {

uint32_t Le16(const unsigned char* p) {
    return p[0] | p[1] << 8;
}
uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint32_t Be32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

bool StartsWith(const unsigned char* head, std::size_t length, const char* signature,
                std::size_t size) {
    return length >= size && std::memcmp(head, signature, size) == 0;
}

// A header's claim that the block cannot hold.
MediaOutcome Refuse(const std::string& what) {
    return MediaOutcome::Failed(MediaOutcome::Kind::Limit, what);
}

void CheckPixels(MediaIdentity& identity) {
    // Each side up to 2^32: neither alone may pass the limit before the
    // product is taken.
    if (identity.Width > MediaLimits::MaxPixels || identity.Height > MediaLimits::MaxPixels ||
        identity.Width * identity.Height > MediaLimits::MaxPixels) {
        identity.Refused =
            Refuse("The picture is " + std::to_string(identity.Width) + " x " +
                   std::to_string(identity.Height) + " pixels, more than 64 megapixels.");
    }
}

// Smacker: the 104-byte header, then a size and a type byte for each frame.
bool Smacker(const unsigned char* head, std::size_t length, int64_t size, MediaIdentity& identity) {
    if (!(StartsWith(head, length, "SMK2", 4) || StartsWith(head, length, "SMK4", 4))) {
        return false;
    }
    identity.Format = MediaFormat::Smacker;
    // The signature has already settled the format, so a short header is a refusal and still
    // returns true; false would send the block on to the weaker tests.
    if (length < 104) {
        identity.Refused =
            MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The Smacker header is cut short.");
        return true;
    }
    identity.Width = Le32(head + 4);
    identity.Height = Le32(head + 8);
    identity.Frames = Le32(head + 12);
    CheckPixels(identity);
    // Each frame costs four size bytes and one type byte before any picture data: 1000 frames need
    // at least 5104 bytes. An earlier refusal for the picture's size is kept.
    if (identity.Refused.IsDone() && identity.Frames * 5 + 104 > size) {
        identity.Refused =
            Refuse("The video claims " + std::to_string(identity.Frames) +
                   " frames, more than its " + std::to_string(size) + " bytes can hold.");
    }
    return true;
}

// Westwood AUD: no signature; rate, sizes, flags, type, then the first
// chunk's marker 0x0000DEAF.
bool WestwoodAud(const unsigned char* head, std::size_t length, int64_t size) {
    // Twenty bytes reach the end of the marker, which starts at 16. Lacking a signature, the sound
    // is recognized only if rate, flags, type, size and marker all hold together.
    if (length < 20) {
        return false;
    }
    const uint32_t rate = Le16(head);
    const uint32_t compressed = Le32(head + 2);
    return rate >= 4000 && rate <= 96000 && (head[10] & 0xFC) == 0 &&
           (head[11] == 1 || head[11] == 99) && Le32(head + 16) == 0x0000DEAF &&
           compressed + 12 <= static_cast<uint64_t>(size) + 12;
}

bool Pcx(const unsigned char* head, std::size_t length, MediaIdentity& identity) {
    if (length < 128 || head[0] != 0x0A || head[1] > 5 || head[1] == 1 || head[2] > 1) {
        return false;
    }
    const unsigned bits = head[3];
    const unsigned planes = head[65];
    if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || planes < 1 || planes > 4) {
        return false;
    }
    const uint32_t xMin = Le16(head + 4);
    const uint32_t yMin = Le16(head + 6);
    const uint32_t xMax = Le16(head + 8);
    const uint32_t yMax = Le16(head + 10);
    if (xMax < xMin || yMax < yMin) {
        return false;
    }
    identity.Format = MediaFormat::Pcx;
    // The corners are inclusive: xMin 0 and xMax 319 make a width of 320. The test above keeps the
    // unsigned difference from wrapping.
    identity.Width = xMax - xMin + 1;
    identity.Height = yMax - yMin + 1;
    CheckPixels(identity);
    return true;
}

// TGA has no signature: a plausible 18-byte header whose image fits.
bool Tga(const unsigned char* head, std::size_t length, int64_t size, MediaIdentity& identity) {
    if (length < 18) {
        return false;
    }
    const unsigned mapType = head[1];
    const unsigned type = head[2];
    const uint32_t mapLength = Le16(head + 5);
    const unsigned mapBits = head[7];
    const uint32_t width = Le16(head + 12);
    const uint32_t height = Le16(head + 14);
    const unsigned depth = head[16];
    const unsigned descriptor = head[17];
    const bool typeKnown =
        type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool paletted = type == 1 || type == 9;
    // A colour map is required for the paletted types 1 and 9 and refused for the others, which
    // rules out more chance matches.
    if (!typeKnown || mapType > 1 || (paletted != (mapType == 1)) || width == 0 || height == 0 ||
        (descriptor & 0xC0) != 0) {
        return false;
    }
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
        return false;
    }
    if (mapType == 1 ? (mapLength == 0 || mapLength > 256 ||
                        (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32))
                     : (mapLength != 0)) {
        return false;
    }
    // Entries take whole bytes: 15 bits round up to 2, so 256 entries take 512 bytes, and at 24
    // bits 768.
    const int64_t mapBytes = mapType == 1 ? mapLength * ((mapBits + 7) / 8) : 0;
    const int64_t pixelStart = 18 + head[0] + mapBytes;
    const int64_t pixelBytes = static_cast<int64_t>(width) * height * ((depth + 7) / 8);
    // Uncompressed: every pixel is there. Run-length: at least a byte for
    // each 128 pixels.
    const int64_t least =
        type >= 9 ? (static_cast<int64_t>(width) * height + 127) / 128 * 2 : pixelBytes;
    // The least for run-length data is two bytes, a packet header and one pixel byte, per 128
    // pixels: 320 x 200 is 64000 pixels, 500 packets and 1000 bytes. Uncompressed at 8 bits the
    // same picture needs all 64000. The size compared with is the block's, not the head's.
    if (pixelStart + least > size) {
        return false;
    }
    identity.Format = MediaFormat::Tga;
    identity.Width = width;
    identity.Height = height;
    CheckPixels(identity);
    return true;
}

bool Bmp(const unsigned char* head, std::size_t length, MediaIdentity& identity) {
    if (length < 26 || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    // The info header's size tells its version and so the width of the fields after it. A size not
    // listed is taken as no BMP, since the two letters alone are weak evidence.
    const uint32_t info = Le32(head + 14);
    if (info != 12 && info != 40 && info != 52 && info != 56 && info != 64 && info != 108 &&
        info != 124) {
        return false;
    }
    identity.Format = MediaFormat::Bmp;
    if (info == 12) {
        identity.Width = Le16(head + 18);
        identity.Height = Le16(head + 20);
    } else {
        // The sides are signed, a negative height meaning rows stored from the top. They are
        // widened before the sign is turned, since -2147483648 has no positive 32-bit counterpart.
        const auto width = static_cast<int32_t>(Le32(head + 18));
        const auto height = static_cast<int32_t>(Le32(head + 22));
        identity.Width = width < 0 ? -static_cast<int64_t>(width) : width;
        identity.Height = height < 0 ? -static_cast<int64_t>(height) : height;
    }
    CheckPixels(identity);
    return true;
}

// An MPEG audio frame header: sync, a layer, a bit rate and a sample rate.
bool MpegFrame(const unsigned char* head, std::size_t length) {
    if (length < 4 || head[0] != 0xFF || (head[1] & 0xE0) != 0xE0) {
        return false;
    }
    const unsigned version = (head[1] >> 3) & 3;
    const unsigned layer = (head[1] >> 1) & 3;
    const unsigned bitRate = head[2] >> 4;
    const unsigned rate = (head[2] >> 2) & 3;
    // The values turned away are reserved, invalid or, for bit rate 0, give no rate. FF FB 90
    // passes: version 3, layer 1, bit rate 9, rate 0. FF FB F0 fails, its bit rate being 15.
    return version != 1 && layer != 0 && bitRate != 0 && bitRate != 15 && rate != 3;
}

void CheckSamples(int64_t size, MediaIdentity& identity) {
    // Compressed sound can expand only so far, so the declared length is held against the block's
    // size. The rate is tested because a WAV header may say 0, which must not become a divisor.
    if (identity.DeclaredSamples > size * MediaLimits::MaxSamplesPerByte) {
        identity.Refused = Refuse(
            "The sound claims " +
            std::to_string(identity.SampleRate > 0 ? identity.DeclaredSamples / identity.SampleRate
                                                   : identity.DeclaredSamples) +
            " seconds, more than its " + std::to_string(size) + " bytes can hold.");
    }
}

// The data chunk of a WAV's PCM: its size over the bytes of a sample frame.
void WavSamples(const unsigned char* head, std::size_t length, int64_t size,
                MediaIdentity& identity) {
    // Chunks start after RIFF, the size and WAVE, 12 bytes in. The walk stays within the head: if
    // the data chunk lies beyond it, the sample count is left unset and nothing is refused.
    std::size_t at = 12;
    uint32_t blockAlign = 0;
    uint32_t format = 0;
    while (at + 8 <= length) {
        const uint32_t chunk = Le32(head + at + 4);
        if (std::memcmp(head + at, "fmt ", 4) == 0 && at + 24 <= length) {
            format = Le16(head + at + 8);
            identity.SampleRate = static_cast<int>(Le32(head + at + 12));
            blockAlign = Le16(head + at + 20);
        } else if (std::memcmp(head + at, "data", 4) == 0) {
            // Only PCM: the sample count of a compressed WAV is in its own chunk.
            if ((format == 1 || format == 3 || format == 0xFFFE) && blockAlign > 0) {
                // 176400 bytes of 16-bit stereo, at 4 bytes a frame, are 44100 samples. The format
                // chunk must have come first to give blockAlign.
                identity.DeclaredSamples = chunk / blockAlign;
                CheckSamples(size, identity);
            }
            return;
        }
        // Chunks are padded to an even length: a chunk of 17 bytes moves at on by 8 + 17 + 1 = 26.
        at += 8 + static_cast<std::size_t>(chunk) + (chunk & 1);
    }
}

// FFmpeg's probe, for the formats above that it tells surely.
MediaFormat Probed(const unsigned char* head, std::size_t length) {
    return DemuxerProbe::Of(head, length);
}

bool Signature(const unsigned char* head, std::size_t length, int64_t size,
               MediaIdentity& identity) {
    auto is = [&](const char* signature, std::size_t n, MediaFormat format) {
        if (StartsWith(head, length, signature, n)) {
            identity.Format = format;
            return true;
        }
        return false;
    };
    // Fixed signatures come before most headers known by their shape, and TGA is last, as it has
    // nothing but plausible values to go by. Moving a vague test up would let it claim blocks that
    // a surer one names.
    if (Smacker(head, length, size, identity)) {
        return true;
    }
    if (length >= 12 && std::memcmp(head, "RIFF", 4) == 0) {
        if (std::memcmp(head + 8, "WAVE", 4) == 0) {
            identity.Format = MediaFormat::Wav;
            WavSamples(head, length, size, identity);
            return true;
        }
        if (std::memcmp(head + 8, "PAL ", 4) == 0) {
            identity.Format = MediaFormat::PaletteRiff;
            return true;
        }
    }
    if (is("Creative Voice File\x1A", 20, MediaFormat::Voc) || is("OggS", 4, MediaFormat::Ogg) ||
        is("fLaC", 4, MediaFormat::Flac) || is("ID3", 3, MediaFormat::Mp3) ||
        is("\x89PNG\r\n\x1A\n", 8, MediaFormat::Png) || is("GIF87a", 6, MediaFormat::Gif) ||
        is("GIF89a", 6, MediaFormat::Gif) || is("\xFF\xD8\xFF", 3, MediaFormat::Jpeg) ||
        is("JASC-PAL", 8, MediaFormat::PaletteJasc)) {
        // 24 bytes cover the signature, the chunk's length and name, and both sides. A shorter
        // head still names the format and leaves the sides unset.
        if (identity.Format == MediaFormat::Png && length >= 24 &&
            std::memcmp(head + 12, "IHDR", 4) == 0) {
            identity.Width = Be32(head + 16);
            identity.Height = Be32(head + 20);
            CheckPixels(identity);
        } else if (identity.Format == MediaFormat::Gif && length >= 10) {
            identity.Width = Le16(head + 6);
            identity.Height = Le16(head + 8);
        }
        return true;
    }
    if (Bmp(head, length, identity) || Pcx(head, length, identity)) {
        return true;
    }
    if (WestwoodAud(head, length, size)) {
        identity.Format = MediaFormat::WestwoodAud;
        // The output size is of 16-bit samples when bit 1 of the flags is set.
        const unsigned channels = (head[10] & 1) != 0 ? 2 : 1;
        const unsigned sampleBytes = (head[10] & 2) != 0 ? 2 : 1;
        identity.SampleRate = static_cast<int>(Le16(head));
        // The header gives the output size in bytes: 88200 with both flag bits set is 88200 / 4 =
        // 22050 samples for each channel.
        identity.DeclaredSamples = Le32(head + 6) / (channels * sampleBytes);
        CheckSamples(size, identity);
        return true;
    }
    // A frame header alone is four bytes any data may hold: FFmpeg's probe
    // must find the frames that follow it too.
    if (MpegFrame(head, length) && Probed(head, length) == MediaFormat::Mp3) {
        identity.Format = MediaFormat::Mp3;
        return true;
    }
    return Tga(head, length, size, identity);
}

// Text: no zero bytes and no control characters but tab, line ends, form
// feed and the DOS end-of-file mark.
bool LooksLikeText(const unsigned char* head, std::size_t length) {
    if (length == 0) {
        return false;
    }
    // Bytes from 0x80 up pass, so text in UTF-8 or a DOS code page is still text.
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = head[i];
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) ||
            c == 0x7F) {
            return false;
        }
    }
    return true;
}

MediaFormat ByExtension(std::string_view name, const unsigned char* head, std::size_t length,
                        int64_t size) {
    const std::string extension = BlockKind::ExtensionOf(name);
    const struct {
        const char* extension;
        MediaFormat format;
    } known[] = {
        {"smk", MediaFormat::Smacker},     {"wav", MediaFormat::Wav},
        {"voc", MediaFormat::Voc},         {"ogg", MediaFormat::Ogg},
        {"aud", MediaFormat::WestwoodAud}, {"mp3", MediaFormat::Mp3},
        {"lac", MediaFormat::Flac},        {"png", MediaFormat::Png},
        {"bmp", MediaFormat::Bmp},         {"gif", MediaFormat::Gif},
        {"jpg", MediaFormat::Jpeg},        {"peg", MediaFormat::Jpeg},
        {"pcx", MediaFormat::Pcx},         {"tga", MediaFormat::Tga},
        {"txt", MediaFormat::Text},        {"ldf", MediaFormat::Text},
    };
    for (const auto& each : known) {
        if (extension == each.extension) {
            return each.format;
        }
    }
    if (extension == "pal" && size == static_cast<int64_t>(length)) {
        return Palette::RawFormat(head, length);
    }
    return MediaFormat::Unknown;
}

MediaOutcome RunsPast() {
    return MediaOutcome::Failed(MediaOutcome::Kind::Damaged,
                                "The sound's data runs past the block's end.");
}

// A VOC's blocks, each a type byte and a 24-bit size, up to the terminator.
void CheckVocBlocks(const BlockBytes& bytes, MediaIdentity& identity) {
    unsigned char field[4];
    // The word at offset 20 says where the first block starts. When it cannot be read, nothing is
    // judged.
    if (bytes.ReadAt(20, field, 2) != 2) {
        return;
    }
    int64_t at = Le16(field);
    // Each round moves on by at least 4 bytes, and the count limits the reads that a long run of
    // tiny blocks can cause.
    for (int blocks = 0; blocks < 1000000 && at < bytes.Size(); ++blocks) {
        // The terminator is a lone type byte without a size, so the type is read by itself; asking
        // for four bytes at once would refuse a file that ends properly.
        if (bytes.ReadAt(at, field, 1) != 1 || field[0] == 0) {
            return; // the terminator
        }
        if (bytes.ReadAt(at, field, 4) != 4) {
            identity.Refused = RunsPast();
            return;
        }
        // Size bytes 02 01 00 mean 258, so a block at 26 is followed by one at 26 + 4 + 258 = 288.
        // Ending exactly at the end of the bytes is accepted even without a terminator.
        at += 4 + (field[1] | field[2] << 8 | field[3] << 16);
        if (at > bytes.Size()) {
            identity.Refused = RunsPast();
            return;
        }
    }
}

// A Smacker block must hold the frames its table of frame sizes lists.
void CheckSmackerFrames(const BlockBytes& bytes, MediaIdentity& identity) {
    unsigned char header[104];
    if (bytes.ReadAt(0, header, sizeof header) != static_cast<int64_t>(sizeof header)) {
        return;
    }
    // Bit 0 of the flags adds one more entry to the tables than the frame count says.
    const int64_t frames = identity.Frames + ((Le32(header + 20) & 1) != 0 ? 1 : 0);
    int64_t needed = 104 + frames * 5 + Le32(header + 52);
    std::vector<unsigned char> sizes(4096);
    for (int64_t done = 0; done < frames;) {
        const int64_t count = std::min<int64_t>(frames - done, 1024);
        if (bytes.ReadAt(104 + done * 4, sizes.data(), count * 4) != count * 4) {
            return; // checked above: the table fits
        }
        for (int64_t i = 0; i < count; ++i) {
            // The two low bits of an entry are flags and no part of the size: 1001 counts as 1000
            // bytes.
            needed += Le32(sizes.data() + 4 * i) & ~3u;
        }
        done += count;
    }
    if (needed > bytes.Size()) {
        identity.Refused = MediaOutcome::Failed(
            MediaOutcome::Kind::Damaged, "The video's frames need " + std::to_string(needed) +
                                             " bytes; the block holds " +
                                             std::to_string(bytes.Size()) + ".");
    }
}

} // namespace

MediaIdentity MediaIdentity::OfHead(const unsigned char* head, std::size_t length,
                                    int64_t blockSize, std::string_view name) {
    MediaIdentity identity;
    if (!Signature(head, length, blockSize, identity)) {
        // Raw palettes have no signature to go by, so they are only considered when head holds the
        // entire block.
        const bool whole = static_cast<int64_t>(length) == blockSize;
        const MediaFormat raw = whole ? Palette::RawFormat(head, length) : MediaFormat::Unknown;
        // 768 bytes of 6-bit values are a VGA palette even when they are all
        // printable (a palette of light colours, none below 32).
        if (raw == MediaFormat::PaletteVga) {
            identity.Format = raw;
        } else if (LooksLikeText(head, length)) {
            identity.Format = MediaFormat::Text;
        } else if (raw != MediaFormat::Unknown) {
            identity.Format = raw;
        } else if (length > 0) {
            identity.Format = Probed(head, length);
        }
        // The name is the last resort, and ByName marks the answer as resting on it, which makes
        // Of skip its deeper checks.
        if (identity.Format == MediaFormat::Unknown) {
            identity.Format = ByExtension(name, head, length, blockSize);
            identity.ByName = identity.Format != MediaFormat::Unknown;
        }
    }
    identity.Kind = MediaType::KindOf(identity.Format);
    return identity;
}

// FFmpeg's probe sees no more than the bytes read here.
static_assert(MediaIdentity::HeadSize <= DemuxerProbe::Size);

MediaIdentity MediaIdentity::Of(const BlockBytes& bytes, std::string_view name) {
    AvError::QuietLog();
    unsigned char head[HeadSize];
    const int64_t got = bytes.ReadAt(0, head, HeadSize);
    if (got < 0) {
        MediaIdentity identity;
        identity.Refused = MediaOutcome::Failed(
            MediaOutcome::Kind::Read,
            "Cannot read the block: " + std::string(std::strerror(static_cast<int>(-got))) + ".");
        return identity;
    }
    return Of(bytes, head, static_cast<std::size_t>(got), name);
}

MediaIdentity MediaIdentity::Of(const BlockBytes& bytes, const unsigned char* head,
                                std::size_t length, std::string_view name) {
    AvError::QuietLog();
    MediaIdentity identity = OfHead(head, length, bytes.Size(), name);
    // The header checks read fields only the bytes' own signature vouches
    // for; a block taken by its name alone is left to the decoder.
    if (identity.ByName || !identity.Refused.IsDone()) {
        return identity;
    }
    // These checks hold the header's claims against the block's real size, and a failure keeps the
    // format. For AUD the 12-byte header counts too: 5000 compressed bytes need 5012, so a block
    // of 5005 passes WestwoodAud and is refused here.
    if (identity.Format == MediaFormat::Smacker) {
        CheckSmackerFrames(bytes, identity);
    } else if (identity.Format == MediaFormat::Voc) {
        CheckVocBlocks(bytes, identity);
    } else if (identity.Format == MediaFormat::WestwoodAud &&
               12 + static_cast<int64_t>(Le32(head + 2)) > bytes.Size()) {
        // The header's size of the compressed data.
        identity.Refused = RunsPast();
    }
    return identity;
}

} // namespace korvex::media
