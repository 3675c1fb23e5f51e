/*
 * Starts the command line program as a child process, with empty input and with its output and
 * errors sent to files, and collects how it ended. The constructor forks and starts it, Wait reaps
 * it and reads the files, and the destructor ends a child nobody waited for.
 */
#include "CliChild.h"

#include "CliProcess.h"
#include "FileBytes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace korvex::test {

CliChild::CliChild(const std::vector<std::string>& arguments,
                   const std::function<void()>& prepare) {
    std::vector<std::string> words = {CliProcess::Program()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which must not change from here until execv.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // Files, unlike pipes, cannot fill up and block the child while the test is not reading.
    const std::string out = streams_.File("out");
    const std::string err = streams_.File("err");

    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (pid_ == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        // The test's own signal dispositions are not the program's.
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        // Runs in the child alone, after the streams and signals are set, so it can still change
        // them for the program.
        if (prepare) {
            prepare();
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

// Without the waitpid the killed child would remain as a zombie.
CliChild::~CliChild() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

// Blocks until the child ends, so the files are read after its last write. The status is the exit
// code, or the signal number when exited is false.
CliChild::Result CliChild::Wait() {
    Result result;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
        result.exited = WIFEXITED(status);
        result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    // The system may reuse a reaped process number, so the destructor must not signal it.
    pid_ = -1;
    result.out = ReadFile(streams_.File("out")).value_or("");
    result.err = ReadFile(streams_.File("err")).value_or("");
    return result;
}

CliChild::Result CliChild::Run(const std::vector<std::string>& arguments,
                               const std::function<void()>& prepare) {
    CliChild child(arguments, prepare);
    return child.Wait();
}

} // namespace korvex::test
