#pragma once

#include "io/output/OutputFolder.h"
#include "media/BlockBytes.h"
#include "media/MediaOutcome.h"
#include "media/identify/MediaIdentity.h"

#include <string>

namespace korvex::media {

// Takes a block out in a common format: a picture or a palette as PNG, a
// sound as WAV. The file appears under its name only once it is complete
// (io/SafeOutputFile); a block whose format is recognised but fails to
// decode leaves no file.
class BlockConverter {
public:
    enum class Target { None, Png, Wav, Frames };

    // What a block of this identity converts to: Frames for a Smacker video
    // (a folder of PNG frames and its sound), None for everything else.
    static Target TargetOf(const MediaIdentity& identity);
    // name with its extension replaced by the target's (".png", ".wav",
    // ".frames").
    static std::string ConvertedName(const std::string& name, Target target);

    // Decodes the block and writes the converted file as name in folder,
    // replacing a file there when replace is set, refusing one otherwise.
    static MediaOutcome Write(const BlockBytes& bytes, const MediaIdentity& identity,
                              const OutputFolder& folder, const std::string& name, bool replace);
    // A video as the folder name in folder: 000001.png, 000002.png, ...
    // (RGB, each written as it is decoded) and audio.wav of its first sound
    // track. The folder is made, or with replace an existing one is written
    // into. On a failure or when stop() turns true between frames, every
    // file written is removed, and the folder when it was made here.
    static MediaOutcome WriteFrames(const BlockBytes& bytes, const MediaIdentity& identity,
                                    const OutputFolder& folder, const std::string& name,
                                    bool replace, bool (*stop)());
    // Decodes the block into the converted file's bytes (not for videos).
    static MediaOutcome Convert(const BlockBytes& bytes, const MediaIdentity& identity,
                                std::string& converted);
};

} // namespace korvex::media
