#pragma once

#include "io/OutputFolder.h"
#include "media/BlockBytes.h"
#include "media/MediaIdentity.h"
#include "media/MediaOutcome.h"

#include <string>

namespace korvex::media {

// Takes a block out in a common format: a picture or a palette as PNG, a
// sound as WAV. The file appears under its name only once it is complete
// (io/SafeOutputFile); a block whose format is recognised but fails to
// decode leaves no file.
class BlockConverter {
public:
    enum class Target { None, Png, Wav };

    // What a block of this identity converts to; None for everything else
    // (videos included, which are not converted here).
    static Target TargetOf(const MediaIdentity& identity);
    // name with its extension replaced by the target's (".png", ".wav").
    static std::string ConvertedName(const std::string& name, Target target);

    // Decodes the block and writes the converted file as name in folder,
    // replacing a file there when replace is set, refusing one otherwise.
    static MediaOutcome Write(const BlockBytes& bytes, const MediaIdentity& identity,
                              const OutputFolder& folder, const std::string& name, bool replace);
    // Decodes the block into the converted file's bytes.
    static MediaOutcome Convert(const BlockBytes& bytes, const MediaIdentity& identity,
                                std::string& converted);
};

} // namespace korvex::media
