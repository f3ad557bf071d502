/*
 * Turns calendar dates into running day numbers and back, so that adding minutes, hours or days
 * becomes plain integer arithmetic. shift_time ties this together: it checks the date, splits the
 * moved seconds into a time of day and a carry of whole days, and has the sum turned back into a
 * date with its weekday. Nothing is shared between calls, and a record that fails its check is
 * answered with a status or an invalid marker.
 */
#include "titlebar/clock.h"

namespace titlebar {

namespace {

constexpr std::uint16_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::uint8_t kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::int64_t kSecondsPerDay = 86400;

// Leap days in years 1 to y.
std::uint32_t leap_days(std::uint32_t y) {
    return y / 4 - y / 100 + y / 400;
}

// Month must be 1 to 12, as it indexes the table unchecked; the leap day counts only from March
// on.
std::uint32_t days_before(std::uint32_t month, std::uint16_t year) {
    return kDaysBefore[month - 1] + ((month > 2 && is_leap_year(year) != 0) ? 1U : 0U);
}

// Floor division, so that a time before midnight carries -1 day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // C++ division cuts towards zero: -60 / 86400 is 0 with remainder -60, so one is taken off to
    // give -1.
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

} // namespace

std::uint16_t is_leap_year(std::uint16_t year) {
    return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 1 : 0;
}

std::uint16_t valid_date(const ClockTime* record) {
    if (record == nullptr || record->year < 1 || record->year > 9999 || record->month < 1 ||
        record->month > 12 || record->day < 1) {
        return 0;
    }
    std::uint8_t length = kMonthLength[record->month - 1];
    if (record->month == 2 && is_leap_year(record->year) != 0) {
        length = 29;
    }
    return record->day <= length ? 1 : 0;
}

std::uint16_t valid_time(const ClockTime* record) {
    return (record != nullptr && record->hour < 24 && record->minute < 60 && record->second < 60)
               ? 1
               : 0;
}

// For 2024-03-01 this is 365 * 2024 + 490 + 60 + 1 - 1 = 739310, and 739310 % 7 = 5, a Friday.
std::uint32_t day_number(const ClockTime* record) {
    if (valid_date(record) == 0) {
        return kInvalidDay;
    }
    const std::uint32_t year = record->year;
    return 365U * year + leap_days(year - 1) + days_before(record->month, record->year) +
           record->day - 1U;
}

std::uint16_t date_from_day_number(std::uint32_t n, ClockTime* record) {
    if (record == nullptr) {
        return 1;
    }
    // A quotient may reach 4 on the first day of a leap year, and the sum then still names the
    // right year: day 1460 gives y = 0 + 1460 / 365 = 4, the start of year 4.
    const std::uint32_t c = 4U * (n / 146097U) + (n % 146097U) / 36524U;
    const std::uint32_t r = (n % 146097U) % 36524U;
    const std::uint32_t y = 4U * (25U * c + r / 1461U) + (r % 1461U) / 365U;
    // Year 0 has to be turned away here, before y - 1 below would wrap round.
    if (y == 0 || y > 9999) {
        return 1;
    }
    const auto year = static_cast<std::uint16_t>(y);
    const std::uint32_t doy = n - 365U * y - leap_days(y - 1);
    std::uint32_t month = 12;
    while (month > 1 && days_before(month, year) > doy) {
        --month;
    }
    record->year = year;
    record->month = static_cast<std::uint8_t>(month);
    record->day = static_cast<std::uint8_t>(doy - days_before(month, year) + 1U);
    record->weekday = static_cast<std::uint8_t>(n % 7U);
    return 0;
}

std::uint32_t seconds_of_day(const ClockTime* record) {
    if (valid_time(record) == 0) {
        return kInvalidSeconds;
    }
    return record->hour * 3600U + record->minute * 60U + record->second;
}

std::int16_t split_seconds(ClockTime* record, std::int32_t seconds) {
    const std::int64_t s = seconds;
    const std::int64_t days = floor_div(s, kSecondsPerDay);
    const std::int64_t of_day = s - days * kSecondsPerDay;
    record->hour = static_cast<std::uint8_t>(of_day / 3600);
    record->minute = static_cast<std::uint8_t>(of_day / 60 % 60);
    record->second = static_cast<std::uint8_t>(of_day % 60);
    // |seconds| < 2^31 keeps the carry within 24856 days.
    return static_cast<std::int16_t>(days);
}

std::uint16_t shift_time(ClockTime* record, std::int16_t amount, std::uint16_t unit) {
    const std::uint32_t start = day_number(record);
    if (start == kInvalidDay || unit > kDays) {
        return 1;
    }
    std::int64_t day = start;
    // Work goes on in a copy, since split_seconds writes the time before the new date is known to
    // be in range.
    ClockTime shifted = *record;
    if (unit == kDays) {
        day += amount;
    } else {
        static constexpr std::int32_t kScale[3] = {1, 60, 3600};
        const std::uint32_t s = seconds_of_day(record);
        if (s == kInvalidSeconds) {
            return 1;
        }
        // 2024-02-29 23:30 plus 60 minutes gives 88200 seconds, hence 00:30 and one day carried.
        const std::int32_t moved = static_cast<std::int32_t>(s) + amount * kScale[unit];
        day += split_seconds(&shifted, moved);
    }
    if (day < 0 || day > 0xFFFFFFFFLL ||
        date_from_day_number(static_cast<std::uint32_t>(day), &shifted) != 0) {
        return 1;
    }
    *record = shifted;
    return 0;
}

std::uint8_t bcd_to_binary(std::uint8_t bcd) {
    return static_cast<std::uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F));
}

} // namespace titlebar
