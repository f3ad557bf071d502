// The BIOS clock: INT 1Ah 02h and 04h in BCD, from the fixed time of the
// settings or from the host's local clock.

#include "bios/bios_clock.h"
#include "dos_test/store_fixture.h"

namespace dos_test {
namespace {

// Carry is set before the call, so a handler that does not clear it reads as a failure; a call
// that works has to clear it itself.
platform::Registers ask(terminal::DosMachine& dos, std::uint8_t function) {
    platform::Registers regs;
    regs.set_ah(function);
    regs.set_carry(true);
    dos.raise_interrupt(platform::interrupt::kClock, regs);
    return regs;
}

TEST_F(StoreTest, ClockGivesTheFixedTimeInBcd) {
    // Each register holds two decimal digits, one per nibble: hour 14 must come back as 0x14,
    // which is 20 in binary, and not as 0x0E.
    m_settings.fixed_clock = "2024-03-05 14:07:09";
    terminal::install_bios_clock(dos(), m_settings);
    const platform::Registers time = ask(dos(), 0x02);
    EXPECT_FALSE(time.carry());
    EXPECT_EQ(time.ch(), 0x14);
    EXPECT_EQ(time.cl(), 0x07);
    EXPECT_EQ(time.dh(), 0x09);
    // The year is split over two registers, the century in CH and the rest in CL, so 2024 gives
    // 0x20 and 0x24.
    const platform::Registers date = ask(dos(), 0x04);
    EXPECT_FALSE(date.carry());
    EXPECT_EQ(date.ch(), 0x20);
    EXPECT_EQ(date.cl(), 0x24);
    EXPECT_EQ(date.dh(), 0x03);
    EXPECT_EQ(date.dl(), 0x05);
    EXPECT_TRUE(ask(dos(), 0x07).carry()); // no alarm
}

TEST_F(StoreTest, ClockFollowsTheHostWithoutAFixedTime) {
    m_settings.fixed_clock = "";
    terminal::install_bios_clock(dos(), m_settings);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const platform::Registers date = ask(dos(), 0x04);
    // The high nibble counts tens: 0x24 gives 2 * 10 + 4 = 24.
    auto from_bcd = [](std::uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); };
    EXPECT_EQ(from_bcd(date.ch()) * 100 + from_bcd(date.cl()), local.tm_year + 1900);
    EXPECT_EQ(from_bcd(date.dh()), local.tm_mon + 1);
    const platform::Registers time = ask(dos(), 0x02);
    // Both times become seconds since midnight, so a tick between the two readings is a small
    // difference even across an hour: 10:59:59 is 39599 and 11:00:00 is 39600.
    const int seconds = from_bcd(time.ch()) * 3600 + from_bcd(time.cl()) * 60 + from_bcd(time.dh());
    const int expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    EXPECT_LE(std::abs(seconds - expected) % 86399, 2);
}

// A fixed time in terminal.conf is any date the clock holds (1980 to 2107,
// Gregorian) or the settings are refused, naming the line; never a silent
// fall back to the host's clock.
TEST(FixedClock, TerminalConfTakesEveryDateTheClockHoldsAndRefusesTheRest) {
    struct Row {
        const char* value;
        bool taken;
    };
    // The rows sit on both sides of each limit. 2000 is a leap year because 400 divides it, 2100
    // is not because only 100 does, so 29 February is taken in one and refused in the other. The
    // later rows hold the form fixed: two-digit fields, a blank between date and time, no sign.
    // The word "host" is a valid value as well.
    const Row rows[] = {
        {"1980-01-01 00:00:00", true},
        {"1979-12-31 23:59:59", false},
        {"1975-06-01 12:00:00", false},
        {"2000-02-29 10:00:00", true},
        {"1999-02-29 10:00:00", false},
        {"2099-12-31 23:59:59", true},
        {"2100-02-28 23:59:59", true},
        {"2100-02-29 00:00:00", false},
        {"2107-12-31 23:59:59", true},
        {"2108-01-01 00:00:00", false},
        {"2024-13-01 00:00:00", false},
        {"2024-00-10 00:00:00", false},
        {"2024-04-31 00:00:00", false},
        {"2024-04-00 00:00:00", false},
        {"2024-04-30 24:00:00", false},
        {"2024-04-30 23:60:00", false},
        {"2024-04-30 23:59:60", false},
        {"2024-4-30 23:59:59", false},
        {"2024-04-30T23:59:59", false},
        {"2024-+4-30 23:59:59", false},
        {"tomorrow", false},
        {"host", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        const std::string text =
            "card = ok\n# the clock\nclock = " + std::string(r.value) + "\ncomspec = I:\\C.COM\n";
        const terminal::SettingsResult result = terminal::parse_settings(text);
        EXPECT_EQ(result.settings.has_value(), r.taken) << result.error;
        if (!r.taken) {
            // rfind with position 0 matches only at the start, so this is a prefix test and
            // whatever follows the value in the message is left open.
            EXPECT_EQ(
                result.error.rfind("line 3: bad value for \"clock\" (" + std::string(r.value), 0),
                0U)
                << result.error;
        }
    }
}

TEST_F(StoreTest, ClockHoldsTheTwentySecondCentury) {
    // The century must be worked out from the year, giving 0x21 and 0x00 here. The date is the day
    // after 28 February in a year without a leap day.
    m_settings.fixed_clock = "2100-03-01 00:10:00";
    terminal::install_bios_clock(dos(), m_settings);
    const platform::Registers date = ask(dos(), 0x04);
    EXPECT_EQ(date.ch(), 0x21);
    EXPECT_EQ(date.cl(), 0x00);
    EXPECT_EQ(date.dh(), 0x03);
    EXPECT_EQ(date.dl(), 0x01);
}

} // namespace
} // namespace dos_test
