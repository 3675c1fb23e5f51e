#pragma once

#include "media/BlockBytes.h"
#include "media/MediaFacts.h"

#include <functional>
#include <string_view>

namespace korvex::media {

// Tells what a block holds: identifies it, opens it with its decoder and
// decodes enough to vouch for it: the first frame of a video or picture,
// all of a sound (so its duration is the samples counted, and a sound cut
// short of what its header declares is an error), all of a palette.
struct MediaProbe {
    // stop, when given, is asked between the chunks of a sound: once it
    // says so, the probe ends with the error "Cancelled.".
    static MediaFacts Of(const BlockBytes& bytes, std::string_view name,
                         const std::function<bool()>& stop = {});
    // The same with the block's first bytes already read (see
    // MediaIdentity::Of).
    static MediaFacts Of(const BlockBytes& bytes, const unsigned char* head, std::size_t length,
                         std::string_view name, const std::function<bool()>& stop = {});
};

} // namespace korvex::media
