/*
 * Puts the probe command on the parser and, once the command line has been parsed, turns its two
 * JSON flags into one Format and calls Run.
 */
#include "cli/commands/ProbeCommand.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace korvex::cli {

Subcommand ProbeCommand::Add(CLI::App& app) {
    struct Arguments {
        Options options;
        bool json = false;
        bool jsonLines = false;
    };
    // Shared with the returned lambda, because the parser fills it in after Add has returned.
    auto arguments = std::make_shared<Arguments>();
    CLI::App* probe = app.add_subcommand(
        "probe", "Tell what each block holds (all, or those chosen): kind, format and facts");
    probe->add_option("ARCHIVE", arguments->options.archive, "The archive file")->required();
    arguments->options.selection.AddTo(*probe);
    CLI::Option* json =
        probe->add_flag("--json", arguments->json,
                        "A JSON array of {block, name, kind, format, and the facts that apply}");
    probe
        ->add_flag("--jsonl", arguments->jsonLines,
                   "One JSON object a line and block, with the fields of --json")
        ->excludes(json);
    return {probe, nullptr, [arguments] {
                // The flags have their values only by now. With neither set the format is Table;
                // excludes has already turned away a command line with both.
                arguments->options.format = arguments->json        ? Format::Json
                                            : arguments->jsonLines ? Format::JsonLines
                                                                   : Format::Table;
                return Run(arguments->options);
            }};
}

} // namespace korvex::cli
