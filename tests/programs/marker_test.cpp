// Marker files: what stands for a built-in program on a drive, and the
// registry exec finds the program in.

#include "programs/program.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// These two are never run here: the registry test compares their addresses, so it matters only
// that they are two different functions.
std::uint8_t first_program(terminal::ProgramRun&) {
    return 1;
}
std::uint8_t second_program(terminal::ProgramRun&) {
    return 2;
}

TEST(Marker, ReadsBackTheNameItWasWrittenWith) {
    for (const char* name : {"LHA", "PKUNZIP", "COMMAND", "ZV_TEST2"}) {
        EXPECT_EQ(terminal::parse_marker(terminal::marker_text(name)), std::string(name)) << name;
    }
    // The round trip above would still hold if writer and reader changed together; this fixes the
    // bytes themselves.
    EXPECT_EQ(terminal::marker_text("LHA"), "ZVPROG LHA\r\n");
}

TEST(Marker, TellsAProgramFileFromAnyOtherFile) {
    struct Case {
        const char* why;
        std::string bytes;
        std::optional<std::string> name;
    };
    // nullopt means the file is no program marker. The limit falls between the last two rows: 7
    // bytes of prefix and blank, 55 of name and 2 of CR LF make 64 and pass, one more letter makes
    // 65 and fails. The executable's bytes are given a length of 6 because they contain NULs.
    const Case cases[] = {
        {"a bare line break", "ZVPROG LHA\n", "LHA"},
        {"no line break", "ZVPROG LHA", "LHA"},
        {"no name", "ZVPROG \r\n", std::nullopt},
        {"another prefix", "ZVPROGLHA\r\n", std::nullopt},
        {"lower case", "ZVPROG lha\r\n", std::nullopt},
        {"a blank inside the name", "ZVPROG L HA\r\n", std::nullopt},
        {"a second line", "ZVPROG LHA\r\nMORE\r\n", std::nullopt},
        {"a real executable", std::string("MZ\x90\0\x03\0", 6), std::nullopt},
        {"empty", "", std::nullopt},
        {"64 bytes", "ZVPROG " + std::string(55, 'A') + "\r\n", std::string(55, 'A')},
        {"65 bytes", "ZVPROG " + std::string(56, 'A') + "\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal::parse_marker(c.bytes), c.name) << c.why;
    }
}

TEST(ProgramRegistry, FindsWhatWasAddedByItsExactName) {
    terminal::ProgramRegistry registry;
    registry.add("LHA", &first_program);
    registry.add("PKZIP", &second_program);
    EXPECT_EQ(registry.find("LHA"), &first_program);
    EXPECT_EQ(registry.find("PKZIP"), &second_program);
    EXPECT_EQ(registry.find("lha"), nullptr);
    EXPECT_EQ(registry.find("PKUNZIP"), nullptr);
    // Adding a name again replaces its entry, so the later function is found.
    registry.add("LHA", &second_program);
    EXPECT_EQ(registry.find("LHA"), &second_program);
}

} // namespace
