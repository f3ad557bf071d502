#pragma once
// Tests of crash safety: the process can be made to end, with no clean-up
// at all (`_exit`), at the nth call of the DOS layer or the nth write of a
// FAT volume, counted together from when the point was set. A test sets it
// in a forked child, lets the child die there and looks at what is left.

#include <cstdint>

namespace terminal {

// The status a child ends with at its death point.
inline constexpr int kDeathStatus = 86;

// Counts from 0 again; the nth tick from now ends the process (0: never).
void set_death_point(std::uint64_t nth);
// Ticks so far since the last set_death_point (to learn how many points a
// job has: run it once with 0 and read this).
std::uint64_t death_ticks();
// One call or write: ends the process when it is the chosen one.
void death_tick();

} // namespace terminal
