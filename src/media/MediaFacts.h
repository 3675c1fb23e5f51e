#pragma once

#include "media/MediaType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvex::media {

// What probing a block found out: its kind and format, and the facts that
// apply to it. Error is set when the block's recognised format fails to
// decode (or is refused by a limit); the facts read before stay.
struct MediaFacts {
    MediaKind Kind = MediaKind::Data;
    MediaFormat Format = MediaFormat::Unknown;
    std::optional<int64_t> Width;
    std::optional<int64_t> Height;
    std::optional<int64_t> Frames;
    std::optional<double> FrameRate;
    std::optional<int> AudioTracks;
    std::optional<int> SampleRate;
    std::optional<int> Channels;
    std::optional<double> Duration; // seconds
    std::optional<int> Colours;
    std::optional<std::string> Error;
};

} // namespace korvex::media
