#pragma once

#include "format/ArchiveFile.h"

#include "io/output/OutputFolder.h"
#include "io/output/SafeOutputFile.h"

#include <functional>
#include <string>

namespace korvex {

// Where one extraction writes: a name in a folder opened once, and what to
// do when that name is taken.
struct ExtractTarget {
    const OutputFolder* Folder = nullptr;
    std::string Name;
    // Replace: an existing file is replaced. NewOnly: the name must still be
    // free when the complete file is given it, checked and taken in one step.
    SafeOutputFile::Mode Mode = SafeOutputFile::Mode::Replace;
    // Replace only: where the folder takes no new file for lack of
    // permission, an existing ordinary file may be written in place (see
    // SafeOutputFile::AllowInPlace). Off unless the caller asks.
    bool InPlace = false;
    // NewOnly only: called when Name is taken (before or after the copy),
    // puts the next name to try into its argument, false when there is
    // none. Without it a taken name fails the extraction with the kind
    // OutputExists. Name is the name written once the extraction is done.
    std::function<bool(std::string& name)> NextName;
    // NewOnly only: nothing stood at Name when the caller listed the folder
    // a moment ago, so it is not looked up before the copy (see
    // SafeOutputFile::AssumeAbsent); a name taken meanwhile is found when
    // the complete file is named.
    bool KnownFree = false;
    // The archive, opened once for many extractions (a batch); when null or
    // not open, the extraction opens the tables' archive itself.
    ArchiveFile* Archive = nullptr;
};

} // namespace korvex
