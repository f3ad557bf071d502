/*
 * Checks a name byte by byte against the DOS 8.3 rule and answers the first fault it meets, or
 * that the name is usable. The scan steps over double-byte characters whole and gathers the base
 * apart from the extension. Only a name that passes the scan has its base compared with the device
 * list.
 */
#include "core/dos_names.h"

#include <cstring>

namespace core {

namespace {

bool is_lead(std::uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool is_trail(std::uint8_t b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

bool forbidden(std::uint8_t b) {
    if (b < 0x20 || b == 0x7F) {
        return true;
    }
    // strchr also finds the terminator when asked for a NUL, but the control-byte test above has
    // already taken that value.
    constexpr const char kForbidden[] = "\"*+,/:;<=>?[\\]| ";
    return std::strchr(kForbidden, static_cast<char>(b)) != nullptr;
}

} // namespace

std::uint16_t is_device_name(const char* base) {
    constexpr const char* kDevices[] = {"CON",  "AUX",  "PRN",  "NUL",  "COM1", "COM2",
                                        "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    if (base == nullptr) {
        return 0;
    }
    for (const char* device : kDevices) {
        if (std::strcmp(base, device) == 0) {
            return 1;
        }
    }
    return 0;
}

NameFault dos_name_fault(const char* name) {
    if (name == nullptr) {
        return NameFault::kEmpty;
    }
    char base[9] = {};
    std::size_t base_bytes = 0;
    std::size_t ext_bytes = 0;
    bool in_ext = false;
    for (std::size_t i = 0; name[i] != '\0'; ++i) {
        // 8 + 1 + 3 bytes is the longest usable form, so a thirteenth byte settles it.
        if (i >= 12) {
            return NameFault::kTooLong;
        }
        const auto b = static_cast<std::uint8_t>(name[i]);
        std::size_t width = 1;
        if (is_lead(b)) {
            // A name that ends right after a lead byte fails here too, since NUL is no trail byte;
            // so stepping over the pair cannot pass the end.
            if (!is_trail(static_cast<std::uint8_t>(name[i + 1]))) {
                return NameFault::kBrokenPair;
            }
            width = 2;
        } else if (b == '.') {
            if (in_ext || base_bytes == 0) {
                return base_bytes == 0 ? NameFault::kEmpty : NameFault::kCharacter;
            }
            in_ext = true;
            continue;
        } else if (forbidden(b)) {
            return NameFault::kCharacter;
        } else if (b >= 'a' && b <= 'z') {
            return NameFault::kLowerCase;
        }
        std::size_t& bytes = in_ext ? ext_bytes : base_bytes;
        // A pair counts as two bytes: after a base of 7, one more pair makes 9 and is refused. The
        // limit also keeps the last byte of `base` as its NUL.
        if (bytes + width > (in_ext ? 3U : 8U)) {
            return NameFault::kTooLong;
        }
        if (!in_ext) {
            std::memcpy(base + base_bytes, name + i, width);
        }
        bytes += width;
        i += width - 1;
    }
    if (base_bytes == 0) {
        return NameFault::kEmpty;
    }
    if (in_ext && ext_bytes == 0) {
        return NameFault::kCharacter; // a dot that ends the name
    }
    // The base alone is compared, so CON.TXT is a device too; small letters were refused above, so
    // an exact match is enough.
    return is_device_name(base) == 1 ? NameFault::kDevice : NameFault::kUsable;
}

const char* name_fault_text(NameFault fault) {
    switch (fault) {
    case NameFault::kUsable:
        return "a usable name";
    case NameFault::kEmpty:
        return "it has no base name";
    case NameFault::kTooLong:
        return "its base is over 8 bytes or its extension over 3";
    case NameFault::kCharacter:
        return "it holds a blank, a control byte or a character DOS forbids in names";
    case NameFault::kBrokenPair:
        return "a double-byte character in it is broken";
    case NameFault::kLowerCase:
        return "it holds small letters, which the DOS never opens under that name";
    case NameFault::kDevice:
        return "it is a device name";
    }
    return "not a DOS name";
}

} // namespace core
