#pragma once

#include "io/Progress.h"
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
    // The same, telling progress of its two steps (the decoding, the
    // writing); a stop between them writes nothing.
    static MediaOutcome Write(const BlockBytes& bytes, const MediaIdentity& identity,
                              const OutputFolder& folder, const std::string& name, bool replace,
                              Progress& progress);
    // A video as the folder name in folder: 000001.png, 000002.png, ...
    // (RGB) and audio.wav of its first sound track. The frames are decoded
    // in order, encoded on up to MaxFrameEncoders threads with a few frames
    // in flight at most, and each is written, complete, as soon as the ones
    // before it are. The folder is made, or with replace an existing one is
    // written into. On a failure or when stop() turns true, every file
    // written is removed, and the folder when it was made here.
    static MediaOutcome WriteFrames(const BlockBytes& bytes, const MediaIdentity& identity,
                                    const OutputFolder& folder, const std::string& name,
                                    bool replace, bool (*stop)());
    // The same, progress counting the frames written (Begin: the frames
    // the video's header gives); its stop stops.
    static MediaOutcome WriteFrames(const BlockBytes& bytes, const MediaIdentity& identity,
                                    const OutputFolder& folder, const std::string& name,
                                    bool replace, Progress& progress);

    // The most threads encoding a video's frames at once.
    static constexpr int MaxFrameEncoders = 16;
    // Writes bytes converted by Convert as name in folder, as Write does.
    static MediaOutcome WriteConverted(const OutputFolder& folder, const std::string& name,
                                       const std::string& converted, bool replace);
    // Decodes the block into the converted file's bytes (not for videos).
    static MediaOutcome Convert(const BlockBytes& bytes, const MediaIdentity& identity,
                                std::string& converted);
};

} // namespace korvex::media
