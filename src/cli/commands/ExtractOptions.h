#pragma once

#include "cli/BlockSelection.h"

#include "operations/batch/OverwriteMode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex::cli {

// The arguments of korvex-cli extract.
struct ExtractOptions {
    // The bytes per piece when --buffer is not given. korvex-cli reads no
    // settings file, so it does not take the window's 2048-byte default:
    // pieces of 1 MiB copy a large block at the speed of cp.
    static constexpr int32_t DefaultBuffer = 1024 * 1024;

    std::string archive;
    BlockSelection selection;
    bool all = false;
    // Tell what would be written where, and write nothing.
    bool dryRun = false;
    std::string folder = ".";
    OverwriteMode overwrite = OverwriteMode::Never;
    int32_t buffer = DefaultBuffer;
    bool force = false;   // write even when the files will not fit
    std::string manifest; // with --all: where the manifest for pack goes
    bool convert = false; // pictures and palettes as PNG, sounds as WAV
    // The threads writing the files at once; 0: the batch's default (the
    // cores available, at most 4).
    int jobs = 0;
};

} // namespace korvex::cli
