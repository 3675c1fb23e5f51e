#include "cli/CliApp.h"
#include "cli/ExitCode.h"
#include "cli/MediaProgram.h"
#include "cli/output/Diagnostics.h"

#include "operations/Guarded.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// A write to standard output or standard error that failed at any point
// (a closed pipe, a full disk) makes the run a failure, whatever the
// command finished with: its report did not reach the reader.
int CheckStreams(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int error = errno;
        korvex::cli::Diagnostics::Error(
            std::string("Cannot write to standard output") +
            (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + ".");
        status = status == korvex::cli::ExitOk ? korvex::cli::ExitFailed : status;
    }
    if (std::ferror(stderr) != 0 && status == korvex::cli::ExitOk) {
        status = korvex::cli::ExitFailed;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
#ifndef KORVEX_CLI_MEDIA
    // The commands that decode run in korvex-cli-media, which replaces this
    // process: nothing has been written or set up yet.
    if (korvex::cli::MediaProgram::Needed(std::vector<std::string>(argv + 1, argv + argc))) {
        return korvex::cli::MediaProgram::Exec(argv);
    }
#endif
    int status = korvex::cli::ExitFailed;
    try {
        status = korvex::cli::CliApp::Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // No string is built for this one: memory is short.
        std::fputs("korvex-cli: ", stderr);
        std::fputs(korvex::NotEnoughMemory, stderr);
        std::fputs("\n", stderr);
    } catch (const std::exception& failure) {
        korvex::cli::Diagnostics::Error(failure.what());
    } catch (...) {
        korvex::cli::Diagnostics::Error("An unknown failure occurred.");
    }
    return CheckStreams(status);
}
