/*
 * Writes a new archive through RewriteArchive with a progress line on standard error, then answers
 * with an exit status. The summary goes to standard output on success, a cancel is told through
 * Diagnostics, and a failure's text is passed to the caller's fail, whose return value becomes the
 * status.
 */
#include "cli/output/WriteNewArchive.h"

#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/output/Diagnostics.h"
#include "cli/output/RewriteProgressLine.h"
#include "cli/output/TerminalProgress.h"

#include "operations/rewrite/RewriteArchive.h"

#include <cstdio>
#include <filesystem>

namespace korvex::cli {

int WriteNewArchive(const ArchiveRewrite& plan, const std::vector<std::string>& names,
                    const std::string& output, bool overwrite,
                    const std::vector<std::string>& sources, const std::string& summary,
                    int (*fail)(const std::string& error)) {
    RewriteArchive::Outcome outcome;
    {
        // Ends with this block, so its destruction takes the line off the terminal before any
        // message is printed.
        RewriteProgressLine progress(TerminalProgress::StandardErrorIsTerminal(),
                                     std::filesystem::path(output).filename().string());
        outcome = RewriteArchive::Run(plan, names, output, overwrite, sources, progress);
    }
    switch (outcome.result) {
    case RewriteArchive::Result::Written:
        std::fputs(summary.c_str(), stdout);
        std::fflush(stdout);
        return ExitOk;
    case RewriteArchive::Result::Cancelled:
        Diagnostics::Error("Writing the new archive was aborted by user; nothing was written.");
        return Interrupt::ExitStatus();
    case RewriteArchive::Result::Failed:
        break;
    }
    return fail(outcome.error);
}

} // namespace korvex::cli
