#include "cli/ManifestFile.h"

namespace korvex::cli {

ReadFolder::Result ManifestFile::Look(std::string& reason) {
    PosixFile file;
    FileError failure;
    const ReadFolder::Result opened = folder_.OpenFile(name_, confined_, file, failure);
    if (opened != ReadFolder::Result::Opened) {
        reason = failure.Text;
        return opened;
    }
    if (!FileIdentity::OfDescriptor(file.Descriptor(), identity_)) {
        reason = PosixFile::SystemText(errno);
        return ReadFolder::Result::Failed;
    }
    return ReadFolder::Result::Opened;
}

bool ManifestFile::Reopen(PosixFile& file, FileError& reason) const {
    const std::string which = "\"" + name_ + "\" (block " + std::to_string(block_) + ")";
    FileError why;
    if (folder_.OpenFile(name_, confined_, file, why) != ReadFolder::Result::Opened) {
        reason.Set(why.Code, "cannot open " + which + " again: " + why.Text);
        return false;
    }
    FileIdentity now;
    if (!FileIdentity::OfDescriptor(file.Descriptor(), now) || !now.Unchanged(identity_)) {
        file.Discard();
        reason.Set(0, which + " has changed since the pack began");
        return false;
    }
    return true;
}

} // namespace korvex::cli
