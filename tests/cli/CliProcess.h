#pragma once

#include "TempDir.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace korvex::test {

// korvex-cli run as a child process, its standard output and error caught in
// files, standard input empty.
class CliProcess {
public:
    struct Result {
        int status = -1; // the exit status, or 128 + the signal that ended it
        std::string out;
        std::string err;
    };

    // Starts the program with arguments; errFd, when given, becomes its
    // standard error instead of a file (a terminal, say), and outFd its
    // standard output (a pipe, a file opened for appending), whose bytes then
    // are not in Result::out.
    explicit CliProcess(const std::vector<std::string>& arguments, int errFd = -1, int outFd = -1);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits for the end and collects what it wrote.
    Result Wait();

    // Runs the program to its end.
    static Result Run(const std::vector<std::string>& arguments);

    // The built program.
    static const char* Program();

private:
    TempDir streams_;
    pid_t pid_ = -1;
};

// Runs the program with arguments to its end.
CliProcess::Result Cli(const std::vector<std::string>& arguments);

} // namespace korvex::test
