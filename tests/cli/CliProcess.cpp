/*
 * Runs the program under test as a child process and hands back its exit status and output. The
 * constructor starts the child with its output going to files in a temporary folder, or to
 * descriptors the caller passes. Wait reaps it and only then reads those files, so the text is
 * complete and no full pipe can stall the child.
 */
#include "CliProcess.h"

#include "FileBytes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace korvex::test {

CliProcess::Result Cli(const std::vector<std::string>& arguments) {
    return CliProcess::Run(arguments);
}

const char* CliProcess::Program() {
    // Another build of the program may be put under test, such as an older
    // one to see a test fail on it.
    const char* other = std::getenv("KORVEX_CLI_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : KORVEX_CLI_PATH;
}

CliProcess::CliProcess(const std::vector<std::string>& arguments, int errFd, int outFd) {
    std::vector<std::string> words = {Program()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change from here until the
    // spawn.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = streams_.File("out");
    const std::string err = streams_.File("err");
    // The actions run in order, output before error: an errFd of 1 joins standard error to the
    // child's new standard output.
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    if (errFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    const int failed = posix_spawn(&pid_, Program(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error(std::string("cannot start ") + Program());
    }
}

CliProcess::~CliProcess() {
    // Still positive only if Wait was not called; the kill keeps waitpid from blocking on a
    // running child.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

CliProcess::Result CliProcess::Wait() {
    Result result;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
        // A signal counts as in a shell: SIGTERM, 15, gives 143.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Once reaped, the number may be reused, and the destructor must not kill a stranger.
    pid_ = -1;
    result.out = ReadFile(streams_.File("out")).value_or("");
    result.err = ReadFile(streams_.File("err")).value_or("");
    return result;
}

CliProcess::Result CliProcess::Run(const std::vector<std::string>& arguments) {
    CliProcess process(arguments);
    return process.Wait();
}

} // namespace korvex::test
