#include "docstore/private/dos_files.h"

#include "core/sjis_text.h"
#include "docstore/private/bytes.h"

namespace docstore::detail {

bool path_exists(const char* path) {
    std::uint8_t attributes = 0;
    return path != nullptr && path[0] != '\0' &&
           platform::dos().get_attributes(path, attributes) == platform::dos_error::kNone;
}

Presence probe(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return Presence::Missing;
    }
    std::uint8_t attributes = 0;
    const std::uint16_t error = platform::dos().get_attributes(path, attributes);
    if (error == platform::dos_error::kFileNotFound ||
        error == platform::dos_error::kPathNotFound) {
        return Presence::Missing;
    }
    // Other errors prove nothing about the path, so they are not reported as Missing.
    if (error != platform::dos_error::kNone) {
        return Presence::Failed;
    }
    return (attributes & platform::attribute::kDirectory) != 0 ? Presence::Folder : Presence::File;
}

bool search_ended(std::uint16_t error) {
    return error == platform::dos_error::kNoMoreFiles ||
           error == platform::dos_error::kFileNotFound ||
           error == platform::dos_error::kPathNotFound;
}

bool seek_to(platform::FileHandle file, std::uint32_t offset) {
    std::uint32_t position = 0;
    // The seek takes a signed 32-bit distance, in which 0x80000000 would turn negative.
    if (offset > 0x7FFFFFFFU) {
        return false;
    }
    return platform::dos().seek(file, static_cast<std::int32_t>(offset),
                                platform::seek_origin::kStart,
                                position) == platform::dos_error::kNone &&
           position == offset;
}

bool file_length(platform::FileHandle file, std::uint32_t& length) {
    // Moving 0 bytes from the end reports the length as the new position.
    return platform::dos().seek(file, 0, platform::seek_origin::kEnd, length) ==
           platform::dos_error::kNone;
}

std::uint8_t drive_code_of(const char* path) {
    return (path != nullptr && core::upper_byte(path[0]) == 'D') ? 0 : 1;
}

std::uint8_t dos_drive_of(const char* path) {
    const std::uint8_t letter =
        path != nullptr ? static_cast<std::uint8_t>(core::upper_byte(path[0])) : 0;
    // The letter 'c' gives 0x43 - 0x40 = 3; a null path gives 0 - 0x40, which wraps to 0xC0.
    return static_cast<std::uint8_t>(letter - 0x40);
}

} // namespace docstore::detail
