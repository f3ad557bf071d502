#include "core/fresh_start.h"
#include "platform/dos.h"
#include "storage/far_memory.h"
#include "titlebar/clock.h"

#include <cstring>

namespace titlebar {

ClockState clock_state;

void reset_clock_state() {
    core::start_afresh(clock_state);
}

namespace {

constexpr const char* kSettingsArea = "D:\\SYS\\cmsarea.dat";
constexpr const char* kSystemSettingsArea = "I:\\RAMINIT\\CMSAREA.DAT";
constexpr const char* kSettingsFolder = "D:\\SYS";
constexpr const char* kTerminalCities = "J:\\RAMINIT\\toshi.dat";
constexpr const char* kUserCities = "D:\\SYS\\userct.dat";

constexpr std::uint16_t kCitySettingsAt = 0x4A8;
constexpr std::uint16_t kCitySettingsBytes = 14;
constexpr std::size_t kSummerTimeAt = 3;
constexpr std::uint16_t kCopyBlockBytes = 512;

// City record, 41 bytes.
constexpr std::uint16_t kCityRecordBytes = 41;
constexpr std::size_t kCityCodeBytes = 3; // [0..2]
constexpr std::size_t kSignAt = 33;       // '-' = negative
constexpr std::size_t kHoursAt = 34;      // [34..35] two digits
constexpr std::size_t kMinutesAt = 37;    // [37..38] two digits

bool is_digit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// The record's difference in minutes. Bytes that are not digits make no
// difference rather than a wild one.
std::int16_t difference_of(const std::uint8_t* record) {
    const std::uint8_t h1 = record[kHoursAt];
    const std::uint8_t h2 = record[kHoursAt + 1];
    const std::uint8_t m1 = record[kMinutesAt];
    const std::uint8_t m2 = record[kMinutesAt + 1];
    if (!is_digit(h1) || !is_digit(h2) || !is_digit(m1) || !is_digit(m2)) {
        return 0;
    }
    // A sign '-' with hours 03 and minutes 30 gives 0 + 180 + 30 + 0 = 210, returned as -210; a
    // sign byte other than '-' counts as plus. Even 99 and 99 make only 6039, which fits 16 bits
    // with the summer hour added.
    const int minutes = 600 * (h1 - '0') + 60 * (h2 - '0') + 10 * (m1 - '0') + (m2 - '0');
    return static_cast<std::int16_t>(record[kSignAt] == '-' ? -minutes : minutes);
}

// Looks the city up record by record; a last record cut short is ignored.
std::int16_t city_difference(const std::uint8_t* code) {
    // Codes beginning with 9 are looked up in userct.dat, all others in the terminal's list.
    const char* file = code[0] == '9' ? kUserCities : kTerminalCities;
    platform::FileHandle handle = 0;
    if (platform::dos().open(file, platform::open_mode::kRead, handle) !=
        platform::dos_error::kNone) {
        return 0;
    }
    std::int16_t minutes = 0;
    std::uint8_t record[kCityRecordBytes];
    for (;;) {
        std::uint16_t done = 0;
        // Records are found purely by their length, so the file has to be a run of 41-byte records
        // with nothing between them.
        if (platform::dos().read(handle, record, kCityRecordBytes, done) !=
                platform::dos_error::kNone ||
            done < kCityRecordBytes) {
            break;
        }
        if (std::memcmp(record, code, kCityCodeBytes) == 0) {
            minutes = difference_of(record);
            break;
        }
    }
    platform::dos().close(handle);
    return minutes;
}

// Copies the system's settings area to a new D:\SYS\cmsarea.dat. A copy
// that fails part way is removed, so that no half file is taken for the
// settings later.
std::int32_t copy_system_settings_area() {
    void* block = storage::allocate_far_block(kCopyBlockBytes);
    if (block == nullptr) {
        return -1;
    }
    platform::Dos& dos = platform::dos();
    // The result is not looked at: the folder may exist already, and if it is truly missing the
    // create below fails.
    dos.make_directory(kSettingsFolder);
    platform::FileHandle from = 0;
    if (dos.open(kSystemSettingsArea, platform::open_mode::kRead, from) !=
        platform::dos_error::kNone) {
        storage::release_far_block(&block);
        return -1;
    }
    platform::FileHandle to = 0;
    if (dos.create(kSettingsArea, platform::attribute::kNormal, platform::open_mode::kReadWrite,
                   to) != platform::dos_error::kNone) {
        dos.close(from);
        storage::release_far_block(&block);
        return -1;
    }
    bool copied = true;
    for (;;) {
        std::uint16_t read = 0;
        if (dos.read(from, block, kCopyBlockBytes, read) != platform::dos_error::kNone) {
            copied = false;
            break;
        }
        // A file whose length is a multiple of 512 ends with a read of 0 bytes, and there is
        // nothing to write then.
        if (read > 0) {
            std::uint16_t written = 0;
            // DOS reports a full disk as success with a short count, so the count is checked as
            // well.
            if (dos.write(to, block, read, written) != platform::dos_error::kNone ||
                written < read) {
                copied = false;
                break;
            }
        }
        if (read < kCopyBlockBytes) {
            break;
        }
    }
    dos.close(from);
    storage::release_far_block(&block);
    if (!copied) {
        dos.close(to);
        dos.remove(kSettingsArea);
        return -1;
    }
    // The handle stands at the end of the new file, so a caller has to seek before reading.
    return to;
}

} // namespace

std::int32_t open_settings_area() {
    platform::FileHandle handle = 0;
    if (platform::dos().open(kSettingsArea, platform::open_mode::kReadWrite, handle) ==
        platform::dos_error::kNone) {
        return handle;
    }
    return copy_system_settings_area();
}

std::uint16_t read_settings_area(std::uint16_t offset, void* buffer, std::uint16_t count) {
    const std::int32_t opened = open_settings_area();
    if (opened < 0) {
        return 0;
    }
    const auto handle = static_cast<platform::FileHandle>(opened);
    std::uint16_t done = 0;
    std::uint32_t position = 0;
    if (platform::dos().seek(handle, offset, platform::seek_origin::kStart, position) ==
            platform::dos_error::kNone &&
        position == offset) {
        if (platform::dos().read(handle, buffer, count, done) != platform::dos_error::kNone) {
            done = 0;
        }
    }
    platform::dos().close(handle);
    return done;
}

std::int16_t zone_offset() {
    ClockState& s = clock_state;
    if (s.zone_offset_known == 1) {
        return s.zone_offset_minutes;
    }
    // Marked as known before the reading starts, so a failure is remembered as 0 and not tried
    // again at every clock update.
    s.zone_offset_known = 1;
    s.zone_offset_minutes = 0;
    // What cannot be read counts as zeros: no city, no summer time.
    std::uint8_t settings[kCitySettingsBytes]{};
    const std::uint16_t read = read_settings_area(kCitySettingsAt, settings, kCitySettingsBytes);
    // read_settings_area returns 0 after a failed read even if some bytes arrived; clearing from
    // there on drops them.
    for (std::uint16_t i = read; i < kCitySettingsBytes; ++i) {
        settings[i] = 0;
    }
    if (settings[0] != 0) {
        s.zone_offset_minutes = city_difference(settings);
    }
    if (settings[kSummerTimeAt] == '1') {
        s.zone_offset_minutes = static_cast<std::int16_t>(s.zone_offset_minutes + 60);
    }
    return s.zone_offset_minutes;
}

} // namespace titlebar
