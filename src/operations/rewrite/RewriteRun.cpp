#include "operations/rewrite/RewriteRun.h"

#include "operations/Guarded.h"
#include "operations/rewrite/PieceWriter.h"
#include "operations/rewrite/RewriteCheck.h"

#include "io/FileIdentity.h"
#include "io/output/NewFile.h"

#include <sys/stat.h>

namespace korvex {

namespace {

std::string CannotWrite(const std::string& target, const std::string& reason) {
    return "Cannot write \"" + target + "\": " + reason + ".";
}

} // namespace

bool RewriteRun::CheckTarget(const std::string& target, bool overwrite,
                             const std::vector<std::string>& sources, std::string& error) {
    for (const std::string& source : sources) {
        if (IsSameFile(source, target)) {
            error = "\"" + target + "\" is \"" + source +
                    "\", which the new archive is made from; name another file.";
            return false;
        }
    }
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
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
    bool cancelled = false;
    std::string error;
    const bool written = RunGuarded(
        [&] {
            FileError reason;
            if (!output.Open(target, overwrite, reason)) {
                error = CannotWrite(target, reason.Text);
                return false;
            }
            const int64_t total = plan.NewSize() + RewriteCheck::DataBytes(plan);
            progress.Begin(total);
            // The writer counts from 0 to the new size; the check goes on.
            class Scaled : public Progress {
            public:
                Scaled(Progress& inner, int64_t total) : inner_(inner), total_(total) {}
                bool Advance(int64_t done, int64_t) override {
                    return inner_.Advance(done, total_);
                }

            private:
                Progress& inner_;
                int64_t total_;
            } scaled(progress, total);
            const OperationOutcome written =
                PieceWriter::Write(plan.Pieces(), plan.Patches(), output.File(), scaled);
            if (!written.IsDone()) {
                cancelled = written.IsCancelled();
                error = CannotWrite(target, written.Description);
                return false;
            }
            const OperationOutcome checked = RewriteCheck::Compare(
                output.ReadBackPath(), plan, names, progress, plan.NewSize(), total);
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
    output.Abandon();
    if (cancelled) {
        return OperationOutcome::Cancelled();
    }
    return OperationOutcome::Failed(OperationOutcome::Kind::Output, error);
}

} // namespace korvex
