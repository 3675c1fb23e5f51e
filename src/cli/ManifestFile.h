#pragma once

#include "operations/rewrite/PieceSource.h"

#include "cli/LookFolder.h"

#include "io/FileIdentity.h"
#include "io/ReadFolder.h"

#include <cstdint>
#include <string>

namespace korvex::cli {

// The file of one block of a manifest, reached through the manifest's folder
// held open. pack looks at every file once before anything is written (its
// identity and size) and opens it only while its block is written, so that
// it holds one file open at a time however many blocks
// there are; a file that is not the one looked at any more is refused then.
class ManifestFile : public PieceSource {
public:
    // name as the manifest spells it; confined: it must lie inside folder.
    ManifestFile(const ReadFolder& folder, std::string name, bool confined, int32_t block)
        : folder_(folder), name_(std::move(name)), confined_(confined), block_(block) {}

    // Takes the file's identity: opened and closed again, or looked at
    // without opening where its name cannot lead out of the folder.
    ReadFolder::Result Look(std::string& reason, LookFolder& folders);
    int64_t Size() const { return identity_.Size; }

    bool Reopen(PosixFile& file, FileError& reason) const override;

private:
    const ReadFolder& folder_;
    std::string name_;
    bool confined_;
    int32_t block_;
    FileIdentity identity_;
};

} // namespace korvex::cli
