#pragma once

#include <string>
#include <vector>

namespace korvex::cli {

// korvex-cli-media: the commands that decode with FFmpeg, in a program of
// their own, so that korvex-cli starts without loading FFmpeg's libraries.
// korvex-cli hands such a command over before it parses anything: the
// media program replaces it (execv, same arguments), so standard output,
// the exit status and signals are the media program's as they would have
// been korvex-cli's.
class MediaProgram {
public:
    static constexpr const char* Name = "korvex-cli-media";

    // Whether the command line (argv[1..] as arguments) runs a command that
    // needs FFmpeg: probe, and extract or replace with --convert. The
    // command is the first argument that is not an option; an option after
    // "--" is a name, not an option.
    static bool Needed(const std::vector<std::string>& arguments);

    // Where the media program is looked for, in order: beside the running
    // program (the build tree; /proc/self/exe), the install's private
    // folder relative to it (bin/../lib/korvex), the install's folder
    // as configured.
    static std::vector<std::string> Candidates();

    // Replaces this process with the media program run on argv. Returns
    // only when none could be run: then it has said why on standard error,
    // and the result is the exit status (usage error).
    static int Exec(char** argv);
};

} // namespace korvex::cli
