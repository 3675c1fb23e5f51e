/*
 * Writes a prefixed message line to standard error and flushes it.
 */
#include "cli/output/Diagnostics.h"

#include <cstdio>

namespace korvex::cli {

void Diagnostics::Error(const std::string& text) {
    std::fprintf(stderr, "korvex-cli: %s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace korvex::cli
