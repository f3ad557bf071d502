/*
 * Checks that the service table, the gate's wrappers and the Shift-JIS conversion agree with what
 * is written about them. The table is tested twice: through its lookup functions, and by reading
 * the platform sources as text, because the numbers beside the wrappers are comments the compiler
 * cannot compare. The gate test installs a recording gate, raises services through it and
 * uninstalls it before the recorder goes out of scope. The conversion is compared with fixed
 * bytes.
 */
#include "platform/device.h"
#include "platform/service.h"
#include "test_support/recording_gate.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::Service;

// Every service once: a name of its own, a number of its own that fits the
// call's byte, and the number found back from the table.
TEST(ServiceTable, NamesAndNumbersAreUniqueAndInRange) {
    std::set<std::string_view> names;
    std::set<int> numbers;
    for (const platform::ServiceInfo& info : platform::kServiceTable) {
        const int number = platform::service_number(info.id);
        SCOPED_TRACE(number);
        EXPECT_FALSE(info.name.empty());
        // insert reports false in its second member when the value is already present, which is
        // how a duplicate shows.
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_TRUE(numbers.insert(number).second);
        EXPECT_GE(number, 1);
        EXPECT_LE(number, 255);
        EXPECT_EQ(platform::service_name(info.id), info.name);
        EXPECT_EQ(platform::service_from_number(static_cast<std::uint16_t>(number)), info.id);
    }
    // The reverse direction: a number the table does not use must give no service. 0 is among
    // them, since the numbers start at 1.
    for (int n = 0; n < 256; ++n) {
        if (numbers.count(n) == 0) {
            EXPECT_FALSE(platform::service_from_number(static_cast<std::uint16_t>(n)).has_value())
                << n;
        }
    }
}

// A file that cannot be opened gives an empty string, not an error. The wrapper test still fails
// then, because its lookups or its final count no longer match.
std::string read_source(const std::string& relative) {
    std::ifstream in(std::string(ZORVELT_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number written beside each wrapper of the gate is the one a reader
// of a trace looks up; the wrapper's record must raise exactly that one.
TEST(ServiceTable, EachWrapperRaisesTheNumberWrittenBesideIt) {
    // "Name = 12," in the enum, "struct Record {\n static constexpr Service kId
    // = Service::Name;" in the records.
    std::map<std::string, int> enum_numbers;
    const std::string service_h = read_source("src/platform/service.h");
    // Needs a comma after the number, so an enumerator without one is not found and its wrapper
    // fails the lookup below.
    const std::regex enum_line(R"((\w+) = (\d+),)");
    for (auto it = std::sregex_iterator(service_h.begin(), service_h.end(), enum_line);
         it != std::sregex_iterator(); ++it) {
        enum_numbers[(*it)[1]] = std::stoi((*it)[2]);
    }
    std::map<std::string, std::string> record_service;
    const std::string args_h = read_source("src/platform/service_args.h");
    // Only white space may stand between the opening brace and kId, so kId has to stay the first
    // member of a record.
    const std::regex record(R"(struct (\w+) \{\s*static constexpr Service kId = Service::(\w+);)");
    for (auto it = std::sregex_iterator(args_h.begin(), args_h.end(), record);
         it != std::sregex_iterator(); ++it) {
        record_service[(*it)[1]] = (*it)[2];
    }
    const std::string device_h =
        read_source("src/platform/device.h") + read_source("src/platform/device.cpp");
    // Expects the number in a comment right after the opening brace and the record declared as a
    // variable a on a following line. Text after the number is allowed. A wrapper laid out
    // differently is not matched.
    const std::regex wrapper(R"(\{ // (\d+)[^\n]*\n\s*args::(\w+) a)");
    int wrappers = 0;
    for (auto it = std::sregex_iterator(device_h.begin(), device_h.end(), wrapper);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        SCOPED_TRACE(name);
        ++wrappers;
        // The presence checks come first because operator[] on a missing key would insert an empty
        // entry and hide the real cause.
        ASSERT_EQ(record_service.count(name), 1U);
        ASSERT_EQ(enum_numbers.count(record_service[name]), 1U);
        EXPECT_EQ(enum_numbers[record_service[name]], std::stoi((*it)[1]));
    }
    // Catches wrappers the pattern passed over, which the loop alone would not notice.
    EXPECT_EQ(static_cast<std::size_t>(wrappers), platform::kServiceTable.size())
        << "one wrapper for each service";
}

TEST(Gate, WrappersRaiseTheirNumberWithTheirRecord) {
    test_support::RecordingGate gate;
    // Only CardPower gets an answer. PostMessage has none and is still recorded.
    gate.on(Service::CardPower, [](void*) { return 1U; });
    platform::install_device_gate(&gate);
    EXPECT_EQ(platform::svc::card_power(5), 1);
    platform::svc::post_message(1, 0x52C, 0, 0);
    // The gate is a local, so the installed pointer must be cleared before it is destroyed. The
    // next call returns 0 and adds no record: the count stays at 2.
    platform::install_device_gate(nullptr);
    EXPECT_EQ(platform::svc::card_power(5), 0) << "no gate: every service fails";
    ASSERT_EQ(gate.raised.size(), 2U);
    EXPECT_EQ(gate.raised[0], Service::CardPower);
    EXPECT_EQ(gate.calls[0].value, 5);
    EXPECT_EQ(gate.raised[1], Service::PostMessage);
    EXPECT_EQ(gate.calls[1].window, 1U);
    EXPECT_EQ(gate.calls[1].value, 0x52C);
}

} // namespace

#include "platform/sjis.h"

namespace {

// Expected bytes from the CP932 code page as Debian's iconv gives them.
TEST(Sjis, ConvertsAsCodePage932) {
    EXPECT_EQ(platform::to_sjis(u8"圧縮"), "\x88\xB3\x8F\x6B");
    EXPECT_EQ(platform::to_sjis(u8"\\ﾍﾙﾌﾟ"), "\x5C\xCD\xD9\xCC\xDF") << "0x5C stays a backslash";
    EXPECT_EQ(platform::to_sjis(u8"　"), "\x81\x40");
    // The trail byte has the value of a backslash, so code that splits such text at separators
    // byte by byte would cut this character in half.
    EXPECT_EQ(platform::to_sjis(u8"ソ"), "\x83\x5C") << "trail byte 0x5C";
    // Four UTF-8 bytes without a counterpart in the code page become one question mark, not four.
    EXPECT_EQ(platform::to_sjis(u8"\U0001F600"), "?");
    const char8_t* literal = u8"解凍";
    const char* once = platform::sjis(literal);
    EXPECT_STREQ(once, "\x89\xF0\x93\x80");
    // Compares the pointers, not the text.
    EXPECT_EQ(once, platform::sjis(literal)) << "converted once, same storage";
}

} // namespace
