// The text formatter through the gate (service 99).

#include "harness.h"
#include "platform/sjis.h"

#include <cstring>

namespace {

namespace svc = platform::svc;
using platform::args::FormatArg;

// One call of the formatter and its result; the capacity test leaves `expected` empty and keeps
// its own beside the capacity.
struct FormatCase {
    const char* format;
    std::vector<FormatArg> arguments;
    std::string expected;
};

// Formats into a buffer of exactly `capacity` bytes followed by four guard bytes, and answers the
// text up to its zero. The capacity must be at least 1, since with 0 there is no zero to stop at.
std::string format(const FormatCase& c, std::size_t capacity, std::uint16_t* length = nullptr) {
    std::vector<char> buffer(capacity + 4, '#'); // guard bytes behind the capacity
    platform::args::FormatText a{buffer.data(), capacity, c.format, c.arguments};
    const auto written = static_cast<std::uint16_t>(platform::call_service(a));
    if (length != nullptr) {
        *length = written;
    }
    EXPECT_EQ(std::string(buffer.data() + capacity, 4), "####") << "written past the capacity";
    return std::string(buffer.data());
}

// The terminal is needed though no case names it: its constructor installs the gate that
// call_service goes through. The 16-bit cases keep the low word, so 70000 becomes 70000 - 65536 =
// 4464 and 65537 becomes 1.
TEST(FormatText, ThePrintfFormsTheToolUses) {
    test::Terminal t;
    const std::string kana = platform::to_sjis(u8"ﾊﾞｲﾄ");
    const std::string wide = platform::to_sjis(u8"本体");
    const FormatCase cases[] = {
        {"%2.2u.dmy", {svc::fmt_unsigned(5)}, "05.dmy"},
        {"%2.2u.dmy", {svc::fmt_unsigned(98)}, "98.dmy"},
        {"%ld", {svc::fmt_signed(1048576)}, "1048576"},
        {"%lu", {svc::fmt_unsigned(4000000000U)}, "4000000000"},
        {"%2d:%02d", {svc::fmt_signed(9), svc::fmt_signed(5)}, " 9:05"},
        {"%2d:%02d", {svc::fmt_signed(23), svc::fmt_signed(59)}, "23:59"},
        {"(%s)", {svc::fmt_text("MAIL")}, "(MAIL)"},
        {"%s %s", {svc::fmt_text(wide.c_str()), svc::fmt_text(kana.c_str())}, wide + " " + kana},
        {"%x/%X/%#x",
         {svc::fmt_unsigned(255), svc::fmt_unsigned(255), svc::fmt_unsigned(255)},
         "ff/FF/0xff"},
        {"%c%c", {svc::fmt_signed('O'), svc::fmt_signed('K')}, "OK"},
        {"[%-4d][%4d][%+d][% d]",
         {svc::fmt_signed(7), svc::fmt_signed(-7), svc::fmt_signed(7), svc::fmt_signed(7)},
         "[7   ][  -7][+7][ 7]"},
        {"%5.3d|%.0d|", {svc::fmt_signed(7), svc::fmt_signed(0)}, "  007||"},
        {"%05d", {svc::fmt_signed(-42)}, "-0042"},
        // Without l a number is the tool's 16-bit word.
        {"%d %u", {svc::fmt_signed(70000), svc::fmt_unsigned(65537)}, "4464 1"},
        {"%d", {svc::fmt_signed(-1)}, "-1"},
        {"100%%", {}, "100%"},
        // A missing argument reads as zero or nothing; an unknown form stays.
        {"%d<%s>%q", {}, "0<>%q"},
        {"%.3s", {svc::fmt_text("ABCDEF")}, "ABC"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        std::uint16_t length = 0;
        EXPECT_EQ(format(c, 64, &length), c.expected);
        // The answered length leaves out the terminating zero: "05.dmy" counts 6.
        EXPECT_EQ(length, c.expected.size());
    }
}

// The capacity includes the terminating zero: 6 holds "12345" but cuts "123456" to the same text,
// and 1 holds no character. Of two double-byte characters, capacity 4 leaves three usable bytes,
// so one whole character of two bytes remains; a precision of 3 cuts the same way.
TEST(FormatText, TheOutputStaysWithinTheCapacity) {
    test::Terminal t;
    const std::string wide = platform::to_sjis(u8"本体"); // four bytes
    const struct {
        FormatCase c;
        std::size_t capacity;
        std::string expected;
    } cases[] = {
        {{"%ld", {svc::fmt_signed(12345)}, ""}, 6, "12345"},
        {{"%ld", {svc::fmt_signed(123456)}, ""}, 6, "12345"},
        {{"x%s", {svc::fmt_text("abc")}, ""}, 1, ""},
        // Never half of a double-byte character at the end.
        {{"%s", {svc::fmt_text(wide.c_str())}, ""}, 4, wide.substr(0, 2)},
        {{"%.3s", {svc::fmt_text(wide.c_str())}, ""}, 16, wide.substr(0, 2)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.c.format << " in " << row.capacity);
        EXPECT_EQ(format(row.c, row.capacity), row.expected);
    }
    // Capacity 0 has no room even for the zero, so the byte must stay as it was. The call bypasses
    // the helper above, which would read the buffer as a string.
    char untouched = '#';
    EXPECT_EQ(svc::format_text(&untouched, 0, "%d", {svc::fmt_signed(1)}), 0);
    EXPECT_EQ(untouched, '#');
}

} // namespace
