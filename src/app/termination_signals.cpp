#include "app/termination_signals.h"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace ilvea {

namespace {

volatile std::sig_atomic_t requested = 0;
volatile std::sig_atomic_t endInput = 0;
int pipeFds[2] = {-1, -1};

void onSignal(int) {
    requested = 1;
    const char byte = 1;
    // A full pipe already wakes the reader; nothing else is safe to do here.
    [[maybe_unused]] const ssize_t ignored = ::write(pipeFds[1], &byte, 1);
    if (endInput) {
        const int empty = ::open("/dev/null", O_RDONLY);
        if (empty >= 0) {
            ::dup2(empty, STDIN_FILENO);
            ::close(empty);
        }
    }
}

} // namespace

void catchTerminationSignals(bool endStandardInput) {
    endInput = endStandardInput ? 1 : 0;
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

bool terminationRequested() {
    return requested != 0;
}

int terminationFd() {
    return pipeFds[0];
}

} // namespace ilvea
