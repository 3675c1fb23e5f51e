/*
 * Runs a planned rewrite behind a progress line and turns its outcome into console text and an
 * exit status. The line lives only as long as the run, so the terminal is clear before the
 * summary, the abort message or the caller's fail callback writes anything.
 */
#include "cli/output/ReportRewrite.h"

#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/output/Diagnostics.h"
#include "cli/output/RewriteProgressLine.h"
#include "cli/output/TerminalProgress.h"

#include "operations/rewrite/RewriteRun.h"

#include <cstdio>
#include <filesystem>

namespace korvex::cli {

int ReportRewrite(const RewritePlan& plan, const std::vector<std::string>& names,
                  const std::string& output, bool overwrite,
                  const std::vector<std::string>& sources, const std::string& summary,
                  int (*fail)(const std::string& error)) {
    // Declared outside the inner block so that the outcome outlives the progress line, whose
    // TerminalProgress erases itself on destruction.
    OperationOutcome outcome;
    {
        RewriteProgressLine progress(TerminalProgress::StandardErrorIsTerminal(),
                                     std::filesystem::path(output).filename().string());
        outcome = RewriteRun::Run(plan, names, output, overwrite, sources, progress);
    }
    switch (outcome.State) {
    case OperationOutcome::Status::Done:
        std::fputs(summary.c_str(), stdout);
        std::fflush(stdout);
        return ExitOk;
    case OperationOutcome::Status::Cancelled:
        Diagnostics::Error("Writing the new archive was aborted by user; nothing was written.");
        return Interrupt::ExitStatus();
    case OperationOutcome::Status::Failed:
        break;
    }
    return fail(outcome.Description);
}

} // namespace korvex::cli
