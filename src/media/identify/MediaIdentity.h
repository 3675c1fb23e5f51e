#pragma once

#include "media/BlockBytes.h"
#include "media/MediaOutcome.h"
#include "media/MediaType.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::media {

// What a block holds, decided by its bytes first: the signatures and header
// checks of the formats, the sizes of raw palettes, a text test, and
// FFmpeg's probe where the first bytes do not tell; the name's extension
// only after them.
struct MediaIdentity {
    MediaFormat Format = MediaFormat::Unknown;
    MediaKind Kind = MediaKind::Data;
    bool ByName = false; // the extension decided it, not the bytes
    // What the header says, where the signature check read it (0 when not):
    // checked against the limits before a decoder allocates anything.
    int64_t Width = 0;
    int64_t Height = 0;
    int64_t Frames = 0;
    // The sample frames a sound's header declares (WAV's data size, a
    // Westwood AUD's output size), so a sound cut short is told.
    int64_t DeclaredSamples = 0;
    int SampleRate = 0;
    // A header that claims what the block cannot hold: the block is of
    // Format, but is refused with this outcome.
    MediaOutcome Refused;

    // Reads the block's first bytes and decides.
    static MediaIdentity Of(const BlockBytes& bytes, std::string_view name);
    // The same on the block's first bytes already read: head holds length of
    // them, the block's size or HeadSize, whichever is less.
    static MediaIdentity Of(const BlockBytes& bytes, const unsigned char* head, std::size_t length,
                            std::string_view name);
    // The same on the first bytes of a block of blockSize bytes.
    static MediaIdentity OfHead(const unsigned char* head, std::size_t length, int64_t blockSize,
                                std::string_view name);

    // The bytes read for the decision.
    static constexpr std::size_t HeadSize = 4096;
};

} // namespace korvex::media
