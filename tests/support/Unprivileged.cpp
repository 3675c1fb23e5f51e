/*
 * Calls the check directly unless the process is root; then a forked child gives up root first and
 * sends the check's text back through a pipe.
 */
#include "Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvex::test {

std::string RunUnprivileged(const std::function<std::string()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return "cannot make a pipe";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return "cannot fork";
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string result;
        // The groups go first: after setuid the process no longer has the right to change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            result = "cannot become the user nobody";
        } else {
            result = check();
        }
        const char* bytes = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t wrote = ::write(pipeEnds[1], bytes, left);
            if (wrote <= 0) {
                break;
            }
            bytes += wrote;
            left -= static_cast<std::size_t>(wrote);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string result;
    char chunk[512];
    ssize_t got = 0;
    // The pipe is read to its end before waitpid. A child with more text than the pipe holds would
    // otherwise block in write while the parent waits for it.
    while ((got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0) {
        result.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A killed child may have sent nothing, which would read as success.
    if (!WIFEXITED(status)) {
        return "the unprivileged check ended by signal " + std::to_string(WTERMSIG(status));
    }
    return result;
}

} // namespace korvex::test
