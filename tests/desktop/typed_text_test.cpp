// Text typed on the desktop goes into the terminal's fields as code page
// 932; what the code page lacks is left out.

#include "desktop/typed_text.h"

#include <gtest/gtest.h>

namespace {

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
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(terminal::sjis_from_typed(c.utf8), c.sjis);
    }
}

} // namespace
