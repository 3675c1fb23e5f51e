#pragma once

#include "format/BlockTables.h"
#include "media/convert/BlockConverter.h"
#include "operations/OperationOutcome.h"
#include "operations/OperationScreen.h"

#include <cstdint>
#include <string>

namespace korvex {

// The conversion of "Extract block as PNG/WAV...": the block is decoded,
// encoded and written on a thread of its own, while the window's thread
// shows the progress window (the frames written of a video, else the two
// steps of decoding and writing), keeps the window's events running and
// passes Cancel on. The files appear only once complete; a cancel or a
// failure leaves no file of the conversion (see BlockConverter).
class ConvertRun {
public:
    // What block of tables converts to; None when it cannot be read.
    static media::BlockConverter::Target TargetOf(const BlockTables& tables, int32_t block);

    // Converts block into path, replacing a file there (the user was asked),
    // or for a video into the folder path, written into when it is there.
    // The caller reports the outcome.
    static OperationOutcome Run(const BlockTables& tables, int32_t block, const std::string& path,
                                ProgressScreen& screen);
};

} // namespace korvex
