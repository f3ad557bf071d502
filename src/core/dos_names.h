#pragma once
// What the DOS takes as the name of a file: the rule every part of the tool
// holds a document name to, so that a name the store registers, a dialog
// accepts or an archive is given is one the DOS opens as that file.

#include <cstdint>

namespace core {

// Why a name is no usable DOS file name; kUsable when it is one.
enum class NameFault : std::uint8_t {
    kUsable,
    kEmpty,      // no base name
    kTooLong,    // a base over 8 bytes or an extension over 3
    kCharacter,  // a control byte, a blank or one of "*+,/:;<=>?[\]|
    kBrokenPair, // a double-byte character without a valid second byte
    kLowerCase,  // a single-byte small letter: the DOS keeps names in capitals
    kDevice,     // a device name, with any extension
};

// 1 when `base` (upper case, no extension) names one of the DOS's devices:
// CON, AUX, PRN, NUL, COM1-COM4, LPT1-LPT3, CLOCK$.
std::uint16_t is_device_name(const char* base);

// The fault of `name` (up to its NUL, at most 12 bytes counted), as found or
// given whole: "BASE" or "BASE.EXT", in capitals.
NameFault dos_name_fault(const char* name);

// A short English reason for a fault, for the launcher's reports.
const char* name_fault_text(NameFault fault);

} // namespace core
