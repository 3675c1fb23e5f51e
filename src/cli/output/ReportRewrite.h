#pragma once

#include "operations/rewrite/RewritePlan.h"

#include <string>
#include <vector>

namespace korvex::cli {

// The last step of replace and pack: writes plan's archive to output (see
// RewriteRun::Run), with the progress line on a terminal. Prints summary
// and gives ExitOk when it is written; reports the abort and gives the
// interrupt's status when it was cancelled; gives fail(the description)
// when it failed.
int ReportRewrite(const RewritePlan& plan, const std::vector<std::string>& names,
                  const std::string& output, bool overwrite,
                  const std::vector<std::string>& sources, const std::string& summary,
                  int (*fail)(const std::string& error));

} // namespace korvex::cli
