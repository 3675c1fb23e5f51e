// korvex-cli's side of the commands that decode: korvex-cli hands them to
// korvex-cli-media before parsing (MediaProgram::Needed), so these are
// reached only by a command line that rule let through; they refuse the
// work instead of linking FFmpeg into korvex-cli.
#include "cli/ExitCode.h"
#include "cli/MediaProgram.h"
#include "cli/commands/ConvertedExtraction.h"
#include "cli/commands/ProbeCommand.h"
#include "cli/output/Diagnostics.h"
#include "cli/rewrite/ConvertedPiece.h"

#include <string>

namespace korvex::cli {

namespace {

std::string Refusal() {
    return std::string("This command decodes media, which ") + MediaProgram::Name + " does.";
}

} // namespace

int ProbeCommand::Run(const Options&) {
    Diagnostics::Error(Refusal());
    return ExitUsage;
}

bool ConvertedExtraction::Rename(BatchPlan&, const BlockTables&, std::vector<int32_t>&,
                                 std::string& error) {
    error = Refusal();
    return false;
}

bool ConvertedPiece::Make(const ArchiveFile&, const BlockTables&, int32_t, const std::string&,
                          std::string&, std::string& error) {
    error = Refusal();
    return false;
}

void ConvertedExtraction::Estimate(BatchPlan&, const BlockTables&) {}

void ConvertedExtraction::Run(BatchPlan&, const BlockTables&, const std::vector<int32_t>&,
                              OverwriteMode, BatchWatcher&, bool (*)(), BatchSummary&) {}

} // namespace korvex::cli
