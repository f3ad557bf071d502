/*
 * Keeps one signal number in a volatile sig_atomic_t, which a handler may write while ordinary
 * code polls it.
 */
#include "common/interruption.h"

#include <csignal>

namespace terminal {

namespace {
volatile std::sig_atomic_t g_signal = 0;
} // namespace

void note_interruption(int signal_number) {
    if (g_signal == 0) {
        g_signal = signal_number;
    }
}

int interruption() {
    return g_signal;
}

void clear_interruption() {
    g_signal = 0;
}

} // namespace terminal
