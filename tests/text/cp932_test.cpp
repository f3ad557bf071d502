// Code page 932 and Unicode: the strict conversions refuse what the other
// side lacks, the lenient ones mark or leave it out. Expected bytes are
// those of Debian's iconv for CP932.

#include "text/cp932.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using terminal::cp932_code_point;
using terminal::cp932_to_utf8;
using terminal::utf8_to_cp932;

TEST(Cp932, StrictConversionsGoBothWaysOrFail) {
    struct Case {
        const char* what;
        std::string sjis;
        std::optional<std::string> utf8;
    };
    const Case cases[] = {
        {"ASCII", "REPORT.TXT", "REPORT.TXT"},
        {"a backslash stays one", "D:\\DATA", "D:\\DATA"},
        {"kanji", "\x83\x56\x83\x58\x83\x65\x83\x80", "システム"},
        {"half-width katakana", "AB\xB1", "ABｱ"},
        {"the wave dash of the code page", "\x81\x60", "\xEF\xBD\x9E"}, // U+FF5E
        {"a cut pair", "A\x81", std::nullopt},
        {"an unassigned pair", "\x85\x40", std::nullopt},
        {"a NUL", std::string("A\0B", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cp932_to_utf8(c.sjis), c.utf8);
        if (c.utf8) {
            EXPECT_EQ(utf8_to_cp932(*c.utf8), c.sjis);
        }
    }
}

TEST(Cp932, StrictFromUtf8FailsOnWhatTheCodePageLacks) {
    EXPECT_EQ(utf8_to_cp932("A\xF0\x9F\x98\x80"), std::nullopt) << "an emoji";
    EXPECT_EQ(utf8_to_cp932("A\xE3\x81"), std::nullopt) << "a cut sequence";
    EXPECT_EQ(utf8_to_cp932("A\x80"), std::nullopt) << "a stray continuation byte";
    EXPECT_EQ(utf8_to_cp932(std::string("A\0", 2)), std::nullopt) << "a NUL";
    // iconv maps these one way only; back they would be other characters.
    EXPECT_EQ(utf8_to_cp932("A\xC2\xA5"
                            "B"),
              std::nullopt)
        << "the yen sign, else a backslash";
    EXPECT_EQ(utf8_to_cp932("\xE2\x80\xBE"), std::nullopt) << "the overline, else a tilde";
    EXPECT_EQ(utf8_to_cp932("\xE2\x80\x94"), std::nullopt) << "the em dash, else U+2015";
    EXPECT_EQ(utf8_to_cp932("\xE2\x80\x95"), "\x81\x5C") << "the horizontal bar itself";
}

TEST(Cp932, ReplacingMarksEachByteThatDoesNotDecode) {
    EXPECT_EQ(terminal::cp932_to_utf8_replacing("A\x81"), "A\xEF\xBF\xBD");
    EXPECT_EQ(terminal::cp932_to_utf8_replacing("\x85\x40Z"), "\xEF\xBF\xBD@Z")
        << "the trail byte of an unassigned pair is ASCII and stays";
    EXPECT_EQ(terminal::cp932_to_utf8_replacing("\\\x82\xA0"), "\\あ");
}

TEST(Cp932, CodePointOfADoubleByteCharacter) {
    EXPECT_EQ(cp932_code_point(0x82A0), 0x3042U); // あ
    EXPECT_EQ(cp932_code_point(0x8160), 0xFF5EU); // the code page's wave dash
    EXPECT_EQ(cp932_code_point(0x815F), 0xFF3CU); // full-width backslash
    EXPECT_EQ(cp932_code_point(0x8540), 0U) << "unassigned";
    EXPECT_EQ(cp932_code_point(0x8120), 0U) << "no valid trail byte";
}

// Text typed on the desktop goes into the terminal's fields as code page
// 932; what the code page lacks is left out.
TEST(TypedText, BecomesCodePage932AndLeavesOutWhatItLacks) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string sjis;
    };
    const Case cases[] = {
        {"ASCII", "REPORT 1.TXT", "REPORT 1.TXT"},
        {"kana and kanji", "\xE3\x81\x82\xE5\x85\xA8", "\x82\xA0\x91\x53"}, // あ全
        {"half-width katakana", "\xEF\xBD\xB1", "\xB1"},                    // ｱ
        {"the wave dash of the code page", "\xEF\xBD\x9E", "\x81\x60"},     // ～
        {"a character it lacks",
         "A\xF0\x9F\x98\x80"
         "B",
         "AB"}, // an emoji
        {"a cut sequence",
         "A\xE3\x81"
         "B",
         "AB"},
        {"a stray continuation byte",
         "A\x80"
         "B",
         "AB"},
        {"a yen sign, which would come back as a backslash",
         "A\xC2\xA5"
         "B",
         "AB"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(terminal::utf8_to_cp932_dropping(c.utf8), c.sjis);
    }
}

} // namespace
