#pragma once

#include "io/ReadFolder.h"

#include <string>

namespace korvex::cli {

// The folder inside a manifest's folder that a run of names lies in, held
// open while the names go through it (the files of a manifest mostly share
// one): opened with the kernel keeping it inside the manifest's folder
// (openat2 with RESOLVE_BENEATH) where the files must lie there.
class LookFolder {
public:
    LookFolder() = default;
    ~LookFolder();
    LookFolder(const LookFolder&) = delete;
    LookFolder& operator=(const LookFolder&) = delete;

    // The descriptor of part (a relative folder name, "" for the folder
    // itself), -1 when it cannot be opened so.
    int Get(const ReadFolder& folder, const std::string& part, bool confined);

private:
    std::string part_;
    int descriptor_ = -1;
    bool held_ = false;
};

} // namespace korvex::cli
