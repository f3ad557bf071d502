#pragma once
// The BIOS clock (INT 1Ah): 02h reads the time and 04h the date, both in
// BCD, from the host's local clock or the fixed time of terminal.conf.

#include "platform/dos.h"
#include "settings/settings.h"

#include <ctime>

namespace terminal {

// Sets INT 1Ah of `dos` to the clock handler; the handler reads `settings`
// at each call, so both must outlive its use.
void install_bios_clock(platform::Dos& dos, const Settings& settings);

// The local time the clock reports now: the fixed time when one is set
// (and well-formed), else the host's.
std::tm bios_clock_time(const Settings& settings);

} // namespace terminal
