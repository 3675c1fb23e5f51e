/*
 * Opens a terminal pair and reads back what a child wrote to the slave side. If a step fails,
 * slave_ stays -1, which Ok reports.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace korvex::test {

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    }
}

PseudoTerminal::~PseudoTerminal() {
    if (slave_ >= 0) {
        ::close(slave_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

std::string PseudoTerminal::Drain() {
    std::string text;
    char buffer[4096];
    pollfd ready{master_, POLLIN, 0};
    // Ends after 200 ms without new bytes; holding slave_ open keeps the child's exit from hanging
    // up the terminal.
    while (::poll(&ready, 1, 200) > 0 && (ready.revents & POLLIN) != 0) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

} // namespace korvex::test
