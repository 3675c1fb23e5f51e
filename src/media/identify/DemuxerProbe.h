#pragma once

#include "media/MediaType.h"

#include <cstddef>

namespace korvex::media {

// FFmpeg's probe of a block's first bytes, for the blocks whose own
// signatures told nothing.
//
// FFmpeg's full probe runs every demuxer it has (hundreds) and takes the best
// score; only the formats Korvex reports matter here, so Of first asks just
// their demuxers. When none of them reaches the score of an extension, no
// run of all of them can name one of them, and the block is Unknown after a
// handful of checks. When one does, the full probe decides, as it always
// did: another demuxer may score higher or tie, and then it is Unknown too.
struct DemuxerProbe {
    // The bytes probed: the block's first ones, at most this many.
    static constexpr std::size_t Size = 4096;

    // The format FFmpeg finds in the first length bytes of head (length at
    // most Size), when it is one Korvex reports and scores at least an
    // extension's score; Unknown otherwise.
    static MediaFormat Of(const unsigned char* head, std::size_t length);
    // The same by FFmpeg's full probe alone: what Of must always agree with.
    static MediaFormat Full(const unsigned char* head, std::size_t length);
};

} // namespace korvex::media
