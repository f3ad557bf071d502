#pragma once
// The device names of the terminal's DOS. A path whose last element is one
// of them, with any extension and in any case, opens the device instead of
// a file, so the terminal never makes such a file and the launcher refuses
// such a name.

#include <array>
#include <string_view>

namespace terminal {

inline constexpr std::array<std::string_view, 12> kDosDeviceNames{
    "CON", "AUX", "PRN", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

// Whether the part of `name` before its first "." is a device name.
bool is_dos_device_name(std::string_view name);

} // namespace terminal
