#include "cli/ManifestFile.h"

namespace korvex::cli {

ReadFolder::Result ManifestFile::Look(std::string& reason) {
    PosixFile file;
    const ReadFolder::Result opened = folder_.OpenFile(name_, confined_, file, reason);
    if (opened != ReadFolder::Result::Opened) {
        return opened;
    }
    if (!FileIdentity::OfDescriptor(file.Descriptor(), identity_)) {
        reason = PosixFile::SystemText(errno);
        return ReadFolder::Result::Failed;
    }
    return ReadFolder::Result::Opened;
}

bool ManifestFile::Reopen(PosixFile& file, std::string& reason) const {
    const std::string which = "\"" + name_ + "\" (block " + std::to_string(block_) + ")";
    std::string why;
    if (folder_.OpenFile(name_, confined_, file, why) != ReadFolder::Result::Opened) {
        reason = "cannot open " + which + " again: " + why;
        return false;
    }
    FileIdentity now;
    if (!FileIdentity::OfDescriptor(file.Descriptor(), now) || !now.Unchanged(identity_)) {
        file.Discard();
        reason = which + " has changed since the pack began";
        return false;
    }
    return true;
}

} // namespace korvex::cli
