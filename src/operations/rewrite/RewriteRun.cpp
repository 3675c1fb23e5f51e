/*
 * Carries a rewrite plan through to a named file in one fixed sequence: the target is checked and
 * opened, the pieces are written, the files they came from are compared with how they were before,
 * the output is read back against the plan, and only then is it committed. The write log ties the
 * steps together, since the writer fills it and the check reads it to learn which bytes came from
 * where. Each step that fails returns false from the guarded lambda with its reason in error, and
 * Run turns that into an outcome after abandoning the output.
 */
#include "operations/rewrite/RewriteRun.h"

#include "operations/Guarded.h"
#include "operations/rewrite/PieceWriter.h"
#include "operations/rewrite/RewriteCheck.h"

#include "io/FileIdentity.h"
#include "io/output/NewFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace korvex {

namespace {

std::string CannotWrite(const std::string& target, const std::string& reason) {
    return "Cannot write \"" + target + "\": " + reason + ".";
}

} // namespace

bool RewriteRun::CheckTarget(const std::string& target, bool overwrite,
                             const std::vector<std::string>& sources, std::string& error) {
    // Nothing at target (through links too) cannot be any source, so the
    // sources are looked at only when there is: one stat each.
    struct stat status {};
    const bool exists = ::stat(target.c_str(), &status) == 0;
    // The sources are compared before overwrite is looked at, so --overwrite cannot allow a source
    // to be replaced. Device and inode are compared instead of the paths, which catches a second
    // spelling, a hard link or a symbolic link, as stat follows links.
    for (std::size_t i = 0; exists && i < sources.size(); ++i) {
        FileIdentity source;
        if (FileIdentity::OfPath(sources[i], source) && source.Device == status.st_dev &&
            source.Inode == status.st_ino) {
            error = "\"" + target + "\" is \"" + sources[i] +
                    "\", which the new archive is made from; name another file.";
            return false;
        }
    }
    if (exists && !S_ISREG(status.st_mode)) {
        error = CannotWrite(target, PosixFile::NotOrdinary(PosixFile::KindOf(status.st_mode)));
        return false;
    }
    if (!overwrite && NewFile::Exists(target)) {
        error = "\"" + target + "\" already exists; give --overwrite to replace it.";
        return false;
    }
    return true;
}

OperationOutcome RewriteRun::Run(const RewritePlan& plan, const std::vector<std::string>& names,
                                 const std::string& target, bool overwrite,
                                 const std::vector<std::string>& sources, Progress& progress) {
    std::string refused;
    if (!CheckTarget(target, overwrite, sources, refused)) {
        return OperationOutcome::Failed(OperationOutcome::Kind::Output, refused);
    }
    NewFile output;
    // The lambda returns false for a stop and for a failure alike; this flag tells them apart, and
    // it wins over error at the end.
    bool cancelled = false;
    std::string error;
    const bool written = RunGuarded(
        [&] {
            FileError reason;
            if (!output.Open(target, overwrite, reason)) {
                error = CannotWrite(target, reason.Text);
                return false;
            }
            // The files open all along, as they were before the writing.
            std::vector<std::pair<const PosixFile*, FileIdentity>> opened;
            // Taken by descriptor and before the first byte is read, so the later comparison
            // covers the whole time of writing. A file that several pieces use is recorded once
            // for each of them.
            for (const ArchivePiece& piece : plan.Pieces()) {
                if (piece.Type == ArchivePiece::Kind::File && piece.File != nullptr) {
                    FileIdentity identity;
                    if (!FileIdentity::OfDescriptor(piece.File->Descriptor(), identity)) {
                        error = CannotWrite(target, PosixFile::SystemText(errno));
                        return false;
                    }
                    opened.emplace_back(piece.File, identity);
                }
            }
            // The writer counts from 0 to the new size, the check on from
            // there over the bytes the writer wrote itself. Only the writing
            // tells how many those are; until then the short pieces count,
            // which the kernel never copies.
            int64_t own = 0;
            for (const ArchivePiece& piece : plan.Pieces()) {
                if (piece.Type != ArchivePiece::Kind::File ||
                    piece.Length < PieceWriter::KernelMinimum) {
                    own += piece.Length;
                }
            }
            // For a new size of 10,000,000 with 4,000 bytes in short or replaced pieces, the total
            // begins as 10,004,000.
            progress.Begin(plan.NewSize() + own);
            class Scaled : public Progress {
            public:
                Scaled(Progress& inner, int64_t total) : inner_(inner), total_(total) {}
                // Puts the total announced to Begin in place of the writer's own, so the writing
                // does not appear complete while the check is still to come.
                bool Advance(int64_t done, int64_t) override {
                    return inner_.Advance(done, total_);
                }

            private:
                Progress& inner_;
                int64_t total_;
            } scaled(progress, plan.NewSize() + own);
            WriteLog log;
            const OperationOutcome written =
                PieceWriter::Write(plan.Pieces(), plan.Patches(), output.File(), scaled, log);
            if (!written.IsDone()) {
                cancelled = written.IsCancelled();
                error = CannotWrite(target, written.Description);
                return false;
            }
            // A source that changed midway may have given the output a mix of old and new bytes,
            // so the output is given up even though every write succeeded.
            for (const auto& [file, before] : opened) {
                FileIdentity now;
                if (!FileIdentity::OfDescriptor(file->Descriptor(), now) ||
                    !now.Unchanged(before)) {
                    error = "A file the new archive is made from changed while it was written; "
                            "nothing was written.";
                    return false;
                }
            }
            // The log now gives the true count, so the total may differ from the one announced:
            // had the kernel copied nothing in the example above, it would be 20,000,000.
            const int64_t total = plan.NewSize() + RewriteCheck::OwnBytes(log);
            const OperationOutcome checked = RewriteCheck::Compare(
                output.ReadBackPath(), plan, log, names, progress, plan.NewSize(), total);
            if (!checked.IsDone()) {
                cancelled = checked.IsCancelled();
                error = checked.Description;
                return false;
            }
            if (!output.Commit(reason)) {
                error = CannotWrite(target, reason.Text);
                return false;
            }
            return true;
        },
        error);
    if (written) {
        return OperationOutcome::Done();
    }
    // Reached after every failure, Open's included, so Abandon must also cope with an output that
    // was never opened.
    output.Abandon();
    if (cancelled) {
        return OperationOutcome::Cancelled();
    }
    return OperationOutcome::Failed(OperationOutcome::Kind::Output, error);
}

} // namespace korvex
