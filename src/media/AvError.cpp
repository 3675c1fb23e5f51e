/*
 * Translates FFmpeg return codes into media outcomes, keeping a cancel and the end of the data
 * apart from failures.
 */
#include "media/AvError.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace korvex::media {

std::string AvError::Text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

MediaOutcome AvError::Outcome(int code) {
    if (code == AVERROR_EXIT) {
        return MediaOutcome::Cancelled();
    }
    if (code == AVERROR_EOF) {
        return MediaOutcome::Ended();
    }
    // AVERROR negates the errno value, so code must be passed as FFmpeg returned it.
    if (code == AVERROR(ENOMEM)) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Memory, Text(code));
    }
    return MediaOutcome::Failed(MediaOutcome::Kind::Decoder, Text(code));
}

void AvError::QuietLog() {
    static std::once_flag once;
    // The log level is global to the process, so one call suffices.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

} // namespace korvex::media
