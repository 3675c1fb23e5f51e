#include "Interrupt.h"

#include <csignal>

namespace korvex::cli {

namespace {

volatile std::sig_atomic_t requested = 0;

extern "C" void OnInterrupt(int) {
    requested = 1;
}

} // namespace

void Interrupt::Install() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // A read or write under way is finished rather than failed; the handler
    // then gives way to the default, so a second Ctrl-C ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

bool Interrupt::Requested() {
    return requested != 0;
}

} // namespace korvex::cli
