#pragma once

#include <string>
#include <utility>

namespace korvex::media {

// What a step of reading media from a block came to, as a value: callers
// decide by Kind, never by the text. Description is the sentence to show.
struct MediaOutcome {
    enum class Kind {
        None,      // done
        End,       // no more frames or sound
        Cancelled, // stopped by Cancel()
        Read,      // the block's bytes cannot be read
        Limit,     // refused before allocating: too large, or more than the block can hold
        Decoder,   // the decoder failed; Description is its own message
        Damaged,   // the data contradicts itself or ends early
        Range,     // a frame or time the media does not have
        Unsupported,
        Memory,
    };

    Kind Failure = Kind::None;
    std::string Description;

    bool IsDone() const { return Failure == Kind::None; }
    bool IsEnd() const { return Failure == Kind::End; }
    // A failure proper: neither done, nor the end, nor a cancel.
    bool IsFailed() const {
        return Failure != Kind::None && Failure != Kind::End && Failure != Kind::Cancelled;
    }

    static MediaOutcome Done() { return {}; }
    static MediaOutcome Ended() { return {Kind::End, {}}; }
    static MediaOutcome Cancelled() { return {Kind::Cancelled, "Cancelled."}; }
    static MediaOutcome Failed(Kind kind, std::string description) {
        return {kind, std::move(description)};
    }
};

} // namespace korvex::media
