#include "ExtractBlocksCommand.h"

#include "BlockSelector.h"
#include "Diagnostics.h"
#include "ExitCode.h"
#include "Interrupt.h"
#include "LoadedArchive.h"
#include "TerminalProgress.h"

#include "archive/BatchExtract.h"
#include "archive/BatchPlan.h"

#include <cstdio>
#include <filesystem>

namespace korvex::cli {

int ExtractBlocksCommand::Run(const ExtractOptions& options) {
    Interrupt::Install();
    LoadedArchive archive;
    std::string error;
    if (!archive.Load(options.archive, error)) {
        Diagnostics::Error(error);
        return Interrupt::Requested() ? ExitInterrupted : ExitFailed;
    }

    bool missing = false;
    std::vector<int32_t> blocks;
    if (options.all) {
        for (int32_t block = 1; block <= archive.Rows(); ++block) {
            blocks.push_back(block);
        }
    } else {
        const BlockSelector selector(archive.Tables(), archive.Rows());
        for (const std::string& argument : options.blocks) {
            const std::vector<int32_t> selected = selector.Select(argument);
            if (selected.empty()) {
                Diagnostics::Error(selector.NoMatch(argument));
                missing = true;
            }
            blocks.insert(blocks.end(), selected.begin(), selected.end());
        }
        if (blocks.empty()) {
            return ExitFailed;
        }
    }

    std::error_code ec;
    std::filesystem::create_directories(options.folder, ec);
    BatchPlan plan;
    if (!BatchPlan::Make(archive.Tables(), blocks, options.folder, plan, error)) {
        Diagnostics::Error(error + (ec ? " " + ec.message() + "." : ""));
        return ExitFailed;
    }

    TerminalProgress progress(TerminalProgress::StandardErrorIsTerminal());
    const BatchSummary summary =
        BatchExtract::Run(plan, archive.Tables(), options.buffer, options.overwrite, progress);
    std::printf("%s\n", summary.CountsLine(options.folder).c_str());
    std::fflush(stdout);

    if (Interrupt::Requested() || summary.Aborted) {
        Diagnostics::Error("Extraction was aborted by user.");
        return ExitInterrupted;
    }
    return summary.Failed > 0 || missing ? ExitFailed : ExitOk;
}

} // namespace korvex::cli
