#pragma once

#include "media/BlockBytes.h"
#include "media/MediaOutcome.h"
#include "media/encode/SoundEncoder.h"
#include "media/identify/MediaIdentity.h"

#include <string>

namespace korvex::media {

// Puts a block's converted form back in the block's own: a PNG file into a
// picture or palette block's format, a WAV file into a sound block's. The
// file is decoded by the media room's decoders (FFmpeg's png decoder and
// wav demuxer) and the result held in memory, within the media limits.
struct BlockEncoder {
    struct Encoded {
        std::string Bytes;
        // For a sound: the rates and channels, and whether it was resampled.
        SoundEncoder::Encoded Sound;
    };

    // The file at path, converted for the block of identity. A block whose
    // format cannot be written (a Smacker video, a GIF) is refused naming the
    // format, a file of the wrong kind or size naming what it is.
    static MediaOutcome FromFile(const BlockBytes& block, const MediaIdentity& identity,
                                 const std::string& path, Encoded& encoded);
};

} // namespace korvex::media
