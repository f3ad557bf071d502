/*
 * Compares a name's upper-cased part before its first dot with the device list: "con.txt" matches
 * CON.
 */
#include "common/dos_devices.h"

#include "common/ascii.h"

#include <algorithm>

namespace terminal {

bool is_dos_device_name(std::string_view name) {
    const std::string base = ascii_upper(name.substr(0, name.find('.')));
    return std::find(kDosDeviceNames.begin(), kDosDeviceNames.end(), base) != kDosDeviceNames.end();
}

} // namespace terminal
