/*
 * Two process-wide counters, kept without locking, decide at which tick the process ends.
 */
#include "common/death_point.h"

#include <unistd.h>

namespace terminal {

namespace {
std::uint64_t g_ticks = 0;
std::uint64_t g_death = 0;
} // namespace

void set_death_point(std::uint64_t nth) {
    g_ticks = 0;
    g_death = nth;
}

std::uint64_t death_ticks() {
    return g_ticks;
}

void death_tick() {
    ++g_ticks;
    // Counted before the test, so a point of 1 ends the first call.
    if (g_death != 0 && g_ticks == g_death) {
        ::_exit(kDeathStatus);
    }
}

} // namespace terminal
