// The tool's rule for a usable DOS file name is the terminal DOS's own: a
// name passes exactly when the DOS takes it whole as it stands (no cut, no
// change of case) and it names no device.

#include "common/dos_devices.h"
#include "core/dos_names.h"
#include "dos/name_rules.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using core::NameFault;

bool dos_takes_whole(const std::string& name) {
    std::string normalised;
    return terminal::dos_names::normalise(name, normalised, false, false) && normalised == name &&
           !terminal::is_dos_device_name(name);
}

TEST(DosNames, EachFaultHasItsName) {
    struct Row {
        const char* name;
        NameFault fault;
    };
    const Row rows[] = {
        {"A.TXT", NameFault::kUsable},
        {"ABCDEFGH.TXT", NameFault::kUsable},
        {"README", NameFault::kUsable},
        {"\x83\x5C.TXT", NameFault::kUsable}, // ソ
        {"\xB1\xB2.$$$", NameFault::kUsable},
        {"CON1.TXT", NameFault::kUsable},
        {"LPT4", NameFault::kUsable},
        {"CLOCK.TXT", NameFault::kUsable},
        {"", NameFault::kEmpty},
        {".TXT", NameFault::kEmpty},
        {"ABCDEFGHI", NameFault::kTooLong},
        {"A.TEXT", NameFault::kTooLong},
        {"A B.TXT", NameFault::kCharacter},
        {"Q?.TXT", NameFault::kCharacter},
        {"A*.TXT", NameFault::kCharacter},
        {"A\tB", NameFault::kCharacter},
        {"A.B.C", NameFault::kCharacter},
        {"A.", NameFault::kCharacter},
        {"A+B", NameFault::kCharacter},
        {"\x83", NameFault::kBrokenPair},
        {"\x83\x7F", NameFault::kBrokenPair},
        {"lower.txt", NameFault::kLowerCase},
        {"A.txt", NameFault::kLowerCase},
        {"CON.TXT", NameFault::kDevice},
        {"NUL", NameFault::kDevice},
        {"COM4.LZH", NameFault::kDevice},
        {"LPT1.LZH", NameFault::kDevice},
        {"LPT3", NameFault::kDevice},
        {"CLOCK$.TXT", NameFault::kDevice},
        {"AUX.X", NameFault::kDevice},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(core::dos_name_fault(row.name), row.fault);
        EXPECT_EQ(row.fault == NameFault::kUsable, dos_takes_whole(row.name));
    }
}

// Random names of 1 to 12 bytes from the bytes that matter (letters in both
// cases, the dot, the characters DOS forbids, Shift-JIS first and second
// bytes, control bytes) and the device names: the tool and the DOS agree on
// every one.
TEST(DosNames, TheToolAndTheDosAgreeOnEveryName) {
    const std::string alphabet = std::string("AZaz09.$~!- \"*+,/:;<=>?[\\]|\x01\x7F") +
                                 "\x81\x83\x9F\xE0\xFC\x40\x5C\x80\xA0\xB1\xFD";
    const char* const devices[] = {"CON", "AUX", "PRN", "NUL", "COM1", "LPT2", "CLOCK$"};
    std::mt19937 random(20270104);
    for (int i = 0; i < 200000; ++i) {
        std::string name;
        if (i % 16 == 0) {
            name = std::string(devices[random() % 7]) + (i % 32 == 0 ? ".TXT" : "");
        } else {
            const std::size_t length = 1 + random() % 12;
            for (std::size_t j = 0; j < length; ++j) {
                name.push_back(alphabet[random() % alphabet.size()]);
            }
        }
        SCOPED_TRACE(name);
        ASSERT_EQ(core::dos_name_fault(name.c_str()) == NameFault::kUsable, dos_takes_whole(name));
    }
}

} // namespace
