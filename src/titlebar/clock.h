#pragma once
// The title bar's clock: the hardware clock read through the BIOS (INT 1Ah,
// BCD), shifted by the time difference of the city chosen in the
// terminal's settings area plus its summer hour, with full Gregorian
// carries over years 1 to 9999.

#include <cstdint>

namespace titlebar {

struct ClockTime {
    std::uint16_t year = 0; // 1-9999
    std::uint8_t month = 0; // 1-12
    std::uint8_t day = 0;   // 1-31
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t weekday = 0; // 0 = Sunday; set by shift_time
};

// Units of shift_time.
inline constexpr std::uint16_t kSeconds = 0;
inline constexpr std::uint16_t kMinutes = 1;
inline constexpr std::uint16_t kHours = 2;
inline constexpr std::uint16_t kDays = 3;

inline constexpr std::uint32_t kInvalidDay = 0xFFFFFFFFU;
inline constexpr std::uint32_t kInvalidSeconds = 0xFFFFFFFFU;

// Calendar. Day numbers count 0001-01-01 as day 365; day mod 7 is 0 on
// Sundays.
std::uint16_t is_leap_year(std::uint16_t year);
std::uint16_t valid_date(const ClockTime* record);
std::uint16_t valid_time(const ClockTime* record);
std::uint32_t day_number(const ClockTime* record);
// Writes the date and weekday of day `n`; 1 (nothing written) when its year
// falls outside 1-9999.
std::uint16_t date_from_day_number(std::uint32_t n, ClockTime* record);
std::uint32_t seconds_of_day(const ClockTime* record);
// Stores the time of day of `seconds` and returns the whole days it carries
// (negative before midnight).
std::int16_t split_seconds(ClockTime* record, std::int32_t seconds);
// 0 done; 1 for a bad record or unit, or a result outside years 1-9999
// (the record is then left as it was).
std::uint16_t shift_time(ClockTime* record, std::int16_t amount, std::uint16_t unit);
std::uint8_t bcd_to_binary(std::uint8_t bcd);

// Fills the record from the hardware clock; with adjust not 0 it is shifted
// into the chosen city's time.
void read_local_time(ClockTime* record, std::uint16_t adjust);

// The chosen city's difference in minutes, summer hour included. Worked
// out once and kept for the run; anything unreadable counts as 0.
std::int16_t zone_offset();

// The terminal's settings area D:\SYS\cmsarea.dat, made from the system's
// copy when missing. A handle open for reading and writing, or -1.
std::int32_t open_settings_area();
// Reads up to `count` bytes at `offset` into the buffer; returns how many
// were read (0 without a settings area).
std::uint16_t read_settings_area(std::uint16_t offset, void* buffer, std::uint16_t count);

struct ClockState {
    std::int16_t zone_offset_minutes = 0;
    std::uint16_t zone_offset_known = 0;
};

extern ClockState clock_state;

void reset_clock_state();

} // namespace titlebar
