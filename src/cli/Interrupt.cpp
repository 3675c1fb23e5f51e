#include "cli/Interrupt.h"

#include <csignal>
#include <initializer_list>

namespace korvex::cli {

namespace {

volatile std::sig_atomic_t requested = 0;

extern "C" void OnInterrupt(int signal) {
    if (requested == 0) {
        requested = signal;
    }
}

} // namespace

void Interrupt::Install() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal);
    }
    // A read or write under way is finished rather than failed; the handler
    // then gives way to the default, so a second signal ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

bool Interrupt::Requested() {
    return requested != 0;
}

int Interrupt::Signal() {
    return requested;
}

int Interrupt::ExitStatus() {
    return 128 + requested;
}

} // namespace korvex::cli
