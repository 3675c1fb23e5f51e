#pragma once

#include "media/MediaOutcome.h"

#include <string>

namespace korvex::media {

// FFmpeg's error codes as outcomes: the decoder's own message as av_strerror
// gives it, a cancel as a cancel.
struct AvError {
    static std::string Text(int code);
    static MediaOutcome Outcome(int code);
    // FFmpeg's log stays quiet: its failures come back as outcomes.
    static void QuietLog();
};

} // namespace korvex::media
