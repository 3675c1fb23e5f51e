#pragma once

#include "cli/BlockSelection.h"
#include "cli/commands/Subcommand.h"

#include <string>

namespace korvex::cli {

// korvex-cli probe ARCHIVE [BLOCK...] [--json | --jsonl]: what each block
// holds (all, or those the selection chooses): its kind, its format and the
// facts that apply (size in pixels, frames, frame rate, sound tracks, sample
// rate, channels, duration, colours), found by decoding it; as a line a
// block, a JSON array of objects, or one such object per line. A block whose
// recognised format fails to decode is listed with the reason.
class ProbeCommand {
public:
    enum class Format { Table, Json, JsonLines };

    struct Options {
        std::string archive;
        BlockSelection selection;
        Format format = Format::Table;
    };

    static Subcommand Add(CLI::App& app);

    static int Run(const Options& options);
};

} // namespace korvex::cli
