#pragma once

#include "TempDir.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace korvex::test {

// korvex-cli as a child process prepared by the test: prepare runs in the
// child before the program starts (a resource limit, a closed stream, a
// standard output on /dev/full), with standard input on /dev/null and
// standard output and error caught in files unless prepare replaced them.
class CliChild {
public:
    struct Result {
        bool exited = false; // ended by exit(), not by a signal
        int status = -1;     // the exit status, or the signal that ended it
        std::string out;
        std::string err;
    };

    CliChild(const std::vector<std::string>& arguments, const std::function<void()>& prepare);
    ~CliChild();
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    pid_t Pid() const { return pid_; }
    Result Wait();

    static Result Run(const std::vector<std::string>& arguments,
                      const std::function<void()>& prepare);

private:
    TempDir streams_;
    pid_t pid_ = -1;
};

} // namespace korvex::test
