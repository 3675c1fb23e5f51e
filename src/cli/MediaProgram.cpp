/*
 * Looks at the raw arguments to tell whether a command needs the media program, and if so replaces
 * the running process with it. Needed reads the words alone, without a parser, while Exec tries
 * one after another the paths that Candidates builds. No state is kept between calls, and a
 * successful Exec never comes back.
 */
#include "cli/MediaProgram.h"

#include "cli/ExitCode.h"
#include "cli/output/Diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>

#ifndef KORVEX_MEDIA_PROGRAM_DIR
#define KORVEX_MEDIA_PROGRAM_DIR "/usr/lib/korvex"
#endif

namespace korvex::cli {

// The first loop finds the command word, the second looks behind it for --convert. An empty
// argument ends the first loop too and matches no command name.
bool MediaProgram::Needed(const std::vector<std::string>& arguments) {
    std::size_t command = 0;
    for (; command < arguments.size(); ++command) {
        const std::string& argument = arguments[command];
        if (argument == "--") {
            return false;
        }
        if (argument.empty() || argument[0] != '-') {
            break;
        }
        // The one global option with a value of its own.
        if (argument == "--generate") {
            // Steps over the value, so that in "--generate probe list" the command is list. When
            // the value is missing, command ends beyond size(), hence the >= below.
            ++command;
        }
    }
    if (command >= arguments.size()) {
        return false;
    }
    const std::string& name = arguments[command];
    if (name == "probe") {
        return true;
    }
    if (name != "extract" && name != "replace") {
        return false;
    }
    for (std::size_t i = command + 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--") {
            return false;
        }
        if (argument == "--convert" || argument.starts_with("--convert=")) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> MediaProgram::Candidates() {
    std::vector<std::string> candidates;
    char self[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string folder(self, static_cast<std::size_t>(length));
        // Keeps the slash: "/opt/bin/korvex-cli" becomes "/opt/bin/".
        folder.erase(folder.find_last_of('/') + 1);
        candidates.push_back(folder + Name);
        candidates.push_back(folder + "../lib/korvex/" + Name);
    }
    const std::string installed = std::string(KORVEX_MEDIA_PROGRAM_DIR) + "/" + Name;
    if (std::find(candidates.begin(), candidates.end(), installed) == candidates.end()) {
        candidates.push_back(installed);
    }
    return candidates;
}

int MediaProgram::Exec(char** argv) {
    const std::vector<std::string> candidates = Candidates();
    int failure = ENOENT;
    std::string failed;
    // execv returns only on failure, so each pass means that the candidate before it did not
    // start.
    for (const std::string& candidate : candidates) {
        ::execv(candidate.c_str(), argv);
        // Not there is the usual case; anything else is worth telling.
        if (errno != ENOENT && errno != ENOTDIR) {
            failure = errno;
            failed = candidate;
        }
    }
    if (!failed.empty()) {
        Diagnostics::Error("Cannot run " + failed + ": " + std::strerror(failure) + ".");
    } else {
        Diagnostics::Error(std::string(Name) + " is not installed (looked for " +
                           candidates.back() + "); probe and --convert need it.");
    }
    return ExitUsage;
}

} // namespace korvex::cli
