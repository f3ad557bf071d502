// The clock's calendar and time shifts, and the reading of the BIOS clock.
// Weekdays and leap days checked against Python's proleptic calendar
// (datetime.date(...).isoweekday() % 7).

#include "fixture.h"
#include "titlebar/clock.h"

namespace titlebar_test {
namespace {

using titlebar::ClockTime;

// Takes plain ints so that impossible values such as month 13 or hour 24 can be built too. The
// weekday is not set and stays 0.
ClockTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    ClockTime t;
    t.year = static_cast<std::uint16_t>(y);
    t.month = static_cast<std::uint8_t>(mo);
    t.day = static_cast<std::uint8_t>(d);
    t.hour = static_cast<std::uint8_t>(h);
    t.minute = static_cast<std::uint8_t>(mi);
    t.second = static_cast<std::uint8_t>(s);
    return t;
}

// Puts every field, weekday included, into one string, so a single comparison shows any field that
// was changed by mistake.
std::string text_of(const ClockTime& t) {
    char out[40];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d w%d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.weekday);
    return out;
}

// A result of 0 means the shift was made, 1 that it was refused. The unit is a bare number so that
// a case can pass one that does not exist.
struct ShiftCase {
    const char* name;
    ClockTime from;
    std::int16_t amount;
    std::uint16_t unit;
    std::uint16_t result;
    const char* to; // the record afterwards
};

TEST(Clock, ShiftsCarryThroughTheCalendar) {
    // Worked example: 32767 minutes are 22 days and 1087 minutes, or 18:07, so 1 January 00:00
    // becomes 23 January 18:07. In the refused cases w0 means that the weekday was not touched:
    // 9999-12-31 is a Friday and would show w5. In the others w0 is a real Sunday.
    const ShiftCase cases[] = {
        {"into a new century", at(1999, 12, 31, 23, 30), 60, titlebar::kMinutes, 0,
         "2000-01-01 00:30:00 w6"},
        {"back into a leap day", at(2000, 3, 1, 0, 10), -30, titlebar::kMinutes, 0,
         "2000-02-29 23:40:00 w2"},
        {"century year without a leap day", at(1900, 3, 1, 0, 10), -30, titlebar::kMinutes, 0,
         "1900-02-28 23:40:00 w3"},
        {"2100 has no leap day either", at(2100, 3, 1, 0, 10), -30, titlebar::kMinutes, 0,
         "2100-02-28 23:40:00 w0"},
        {"a city west of the home city", at(2024, 5, 6, 3, 0), -330, titlebar::kMinutes, 0,
         "2024-05-05 21:30:00 w0"},
        {"no difference still sets the weekday", at(2024, 5, 6, 9, 5), 0, titlebar::kMinutes, 0,
         "2024-05-06 09:05:00 w1"},
        {"seconds over midnight", at(2023, 12, 31, 23, 59, 59), 1, titlebar::kSeconds, 0,
         "2024-01-01 00:00:00 w1"},
        {"hours back over two days", at(2024, 3, 1, 0, 0), -49, titlebar::kHours, 0,
         "2024-02-27 23:00:00 w2"},
        {"the largest shift in minutes", at(2024, 1, 1, 0, 0), 32767, titlebar::kMinutes, 0,
         "2024-01-23 18:07:00 w2"},
        {"days over a leap day", at(2024, 2, 28, 12, 0), 2, titlebar::kDays, 0,
         "2024-03-01 12:00:00 w5"},
        {"past the last year", at(9999, 12, 31, 23, 59), 1, titlebar::kMinutes, 1,
         "9999-12-31 23:59:00 w0"},
        {"before the first year", at(1, 1, 1, 0, 0), -1, titlebar::kMinutes, 1,
         "0001-01-01 00:00:00 w0"},
        {"the first minute stays", at(1, 1, 1, 0, 0), 1, titlebar::kMinutes, 0,
         "0001-01-01 00:01:00 w1"},
        {"no 29 February in 2023", at(2023, 2, 29, 10, 0), 5, titlebar::kMinutes, 1,
         "2023-02-29 10:00:00 w0"},
        {"hour 24", at(2024, 5, 6, 24, 0), 5, titlebar::kMinutes, 1, "2024-05-06 24:00:00 w0"},
        {"an unknown unit", at(2024, 5, 6, 9, 0), 5, 4, 1, "2024-05-06 09:00:00 w0"},
        {"month 13", at(2024, 13, 1), 5, titlebar::kDays, 1, "2024-13-01 00:00:00 w0"},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The shift works in place, so it gets a copy. The text is compared for refused shifts as
        // well, which must leave the record as it was.
        ClockTime t = c.from;
        EXPECT_EQ(titlebar::shift_time(&t, c.amount, c.unit), c.result);
        EXPECT_EQ(text_of(t), c.to);
    }
}

// Every date of years 1 to 9999 has its own day number, one after the
// other, and comes back from it with its weekday.
TEST(Clock, DayNumbersAndDatesAreInverseOverTheWholeRange) {
    ClockTime first = at(1, 1, 1);
    EXPECT_EQ(titlebar::day_number(&first), 365U);
    ClockTime last = at(9999, 12, 31);
    const std::uint32_t end = titlebar::day_number(&last);
    // The day before the first one. It lets 0001-01-01 pass the check below as a step from
    // December into January of the next year.
    ClockTime previous = at(0, 12, 31);
    for (std::uint32_t n = 365; n <= end; ++n) {
        ClockTime t;
        // The loop covers about 3.65 million dates, so ASSERT is used to stop at the first wrong
        // one.
        ASSERT_EQ(titlebar::date_from_day_number(n, &t), 0) << n;
        ASSERT_EQ(titlebar::valid_date(&t), 1) << n;
        ASSERT_EQ(titlebar::day_number(&t), n) << text_of(t);
        // The day number fixes the weekday, with 0 for Sunday: 365 % 7 is 1, and 0001-01-01 is a
        // Monday.
        ASSERT_EQ(t.weekday, n % 7);
        // Two steps are allowed: the next day of the same month, or the first of the next month.
        // 28 to 29 February 2000 is the first kind, 28 February to 1 March 1900 the second.
        const bool next_day = t.day == previous.day + 1 && t.month == previous.month;
        const bool next_month =
            t.day == 1 && (t.month == previous.month + 1 ||
                           (t.month == 1 && previous.month == 12 && t.year == previous.year + 1));
        ASSERT_TRUE(next_day || next_month) << text_of(previous) << " then " << text_of(t);
        previous = t;
    }
    EXPECT_EQ(text_of(previous), "9999-12-31 00:00:00 w5");
    // 364 and end + 1 lie just outside the range on either side. A refused number must not write
    // to the record: 6 May 2024 is a Monday, so a weekday filled in by mistake would show as w1.
    ClockTime untouched = at(2024, 5, 6);
    EXPECT_EQ(titlebar::date_from_day_number(364, &untouched), 1);
    EXPECT_EQ(titlebar::date_from_day_number(end + 1, &untouched), 1);
    EXPECT_EQ(titlebar::date_from_day_number(0xFFFFFFFFU, &untouched), 1);
    EXPECT_EQ(text_of(untouched), "2024-05-06 00:00:00 w0");
}

TEST(Clock, SplitSecondsCarriesWholeDaysBothWays) {
    struct Case {
        std::int32_t seconds;
        std::int16_t carry;
        int hour, minute, second;
    };
    // The carry rounds down, so the time of day is never negative: -86401 is -2 days plus 86399
    // seconds, which gives 23:59:59. The last row is written as a subtraction because 2147483648
    // does not fit in a 32-bit int.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {86399, 0, 23, 59, 59},
        {86400, 1, 0, 0, 0},
        {-1, -1, 23, 59, 59},
        {-86400, -1, 0, 0, 0},
        {-86401, -2, 23, 59, 59},
        {2147483647, 24855, 3, 14, 7},
        {-2147483647 - 1, -24856, 20, 45, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ClockTime t;
        EXPECT_EQ(titlebar::split_seconds(&t, c.seconds), c.carry);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
    }
}

class ReadLocalTime : public TitleBarFixture {};

TEST_F(ReadLocalTime, ReadsTheBcdClockAndShiftsItIntoTheChosenCity) {
    // Both files carry the city code 005. The difference of 20 minutes takes 23:45:17 over
    // midnight, so the day, the month, the year and the weekday have to change too.
    put("D:\\SYS\\cmsarea.dat", settings_area("005", '0'));
    put("J:\\RAMINIT\\toshi.dat", city_record("005", "+00:20"));
    set_clock({1999, 12, 31, 23, 45, 17});
    ClockTime t;
    titlebar::read_local_time(&t, 0);
    EXPECT_EQ(text_of(t), "1999-12-31 23:45:17 w5");
    titlebar::read_local_time(&t, 1);
    EXPECT_EQ(text_of(t), "2000-01-01 00:05:17 w6");
}

TEST_F(ReadLocalTime, AClockReadingThatIsNoDateStaysAsRead) {
    // Without a clock handler the registers come back as they went in.
    m_dos->set_vector(platform::interrupt::kClock, nullptr);
    ClockTime t;
    titlebar::read_local_time(&t, 1);
    // Even a shift by nothing sets the weekday of a valid date, so w0 shows that no shift took
    // place.
    EXPECT_EQ(text_of(t), "0000-00-00 00:00:00 w0");
    m_dos->set_vector(platform::interrupt::kClock, [](platform::Registers& regs) {
        // Function 0x02 asks for the time and any other call here is taken as the date. The
        // registers hold BCD, so the hex digits read as decimal ones: 0x0230 is month 02, day 30.
        regs.cx = regs.ah() == 0x02 ? 0x1299 : 0x2024; // 12:99, 20 24
        regs.dx = regs.ah() == 0x02 ? 0x0000 : 0x0230; // 30 February
    });
    titlebar::read_local_time(&t, 1);
    EXPECT_EQ(text_of(t), "2024-02-30 12:99:00 w0");
}

// The high four bits are the tens: 0x59 gives 5 * 10 + 9 = 59, although the byte itself is 89.
TEST(Clock, BcdBytesBecomeNumbers) {
    EXPECT_EQ(titlebar::bcd_to_binary(0x00), 0);
    EXPECT_EQ(titlebar::bcd_to_binary(0x09), 9);
    EXPECT_EQ(titlebar::bcd_to_binary(0x10), 10);
    EXPECT_EQ(titlebar::bcd_to_binary(0x59), 59);
    EXPECT_EQ(titlebar::bcd_to_binary(0x99), 99);
}

} // namespace
} // namespace titlebar_test
