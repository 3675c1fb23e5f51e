/*
 * Forks a child that does the work and sends its text back through a pipe, while the parent
 * collects it up to a deadline. The end of the pipe tells that the child is done, and its exit
 * status whether the text counts. A late child is killed before it is waited for.
 */
#include "TimedChild.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvex::test {

std::optional<std::string> TimedChild::Run(const std::function<std::string()>& work,
                                           std::chrono::milliseconds timeout) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string result;
        // An exception must not unwind into the child's copy of the test program; _exit also skips
        // the exit handlers inherited from the parent.
        try {
            result = work();
        } catch (...) {
            ::_exit(3);
        }
        std::size_t written = 0;
        while (written < result.size()) {
            const ssize_t n =
                ::write(pipeEnds[1], result.data() + written, result.size() - written);
            if (n <= 0) {
                ::_exit(4);
            }
            written += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);

    // The parent's write end is closed by now, so read can give 0 once the child ends.
    std::string result;
    bool finished = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The time left is worked out anew on each turn, so many small chunks cannot stretch the
        // limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd wanted{pipeEnds[0], POLLIN, 0};
        if (::poll(&wanted, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t n = ::read(pipeEnds[0], chunk, sizeof chunk);
        if (n > 0) {
            result.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        finished = n == 0; // the child closed its end: it is done
        break;
    }
    ::close(pipeEnds[0]);
    if (!finished) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return result;
}

} // namespace korvex::test
