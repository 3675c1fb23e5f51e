#pragma once

#include "cli/docs/OptionTable.h"

#include <string>

namespace korvex::cli {

// The parts of korvex-cli(1) that come from the option table, in scdoc
// markup: the synopsis lines, the commands with their arguments and options,
// and the global options. The build puts them into the page's text.
class ManualPage {
public:
    static std::string Synopsis(const OptionTable& table);
    static std::string Commands(const OptionTable& table);
    static std::string GlobalOptions(const OptionTable& table);

    // The usage line of a command as --help shows it: "[OPTIONS] ARCHIVE [BLOCK...]".
    static std::string Usage(const OptionTable::Command& command);
    // Text with scdoc's markup characters escaped.
    static std::string Escape(const std::string& text);
};

} // namespace korvex::cli
