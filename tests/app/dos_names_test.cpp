// DOS names the launcher accepts and refuses. Expected Shift-JIS bytes come
// from iconv's CP932 table.

#include "dos_names.h"

#include <gtest/gtest.h>

namespace {

// One row of a table: the UTF-8 text handed to the checker and the exact Shift-JIS bytes it must
// give back. The name, folder and path tables share it.
struct NameCase {
    const char* utf8;
    const char* sjis; // null: refused
};

// The limits of eight and three count Shift-JIS bytes, not characters: システム1 is 4 * 2 + 1 = 9
// bytes and refused, while 送信BOX is 2 * 2 + 3 = 7 and fits.
TEST(DosNames, EightDotThreeNames) {
    // Some literals are split before BOX because a hex escape takes every hex digit after it:
    // written together, \x4D and the B would be read as one escape.
    const NameCase cases[] = {
        {"X.TXT", "X.TXT"},
        {"readme.doc", "readme.doc"}, // the tool upper-cases what it reads
        {"ABCDEFGH.UST", "ABCDEFGH.UST"},
        {"NOEXT", "NOEXT"},
        {"送信BOX", "\x91\x97\x90\x4D"
                    "BOX"},
        {"ソフト.TXT", "\x83\x5C\x83\x74\x83\x67.TXT"}, // trail byte 0x5C is no separator
        {"ｱｲｳ.TXT", "\xB1\xB2\xB3.TXT"},
        {"", nullptr},
        {"ABCDEFGHI.TXT", nullptr},
        {"システム1.TXT", nullptr}, // nine bytes before the dot
        {"A.TEXT", nullptr},
        {"A.B.C", nullptr},
        {".TXT", nullptr},
        {"A.", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"A B.TXT", nullptr},
        {"A|B.TXT", nullptr},
        {"A>B", nullptr},
        {"A<B", nullptr},
        {"A*.TXT", nullptr},
        {"A?.TXT", nullptr},
        {"A\\B", nullptr},
        {"A/B", nullptr},
        {"A:B", nullptr},
        {"A\"B", nullptr},
        {"A\tB", nullptr},
        {"con", nullptr},
        {"NUL.TXT", nullptr},
        {"LPT1", nullptr},
        {"CONS.TXT", "CONS.TXT"},
        {"clock$.dat", nullptr},
        {"COM5", "COM5"},   // a plain name on the terminal's DOS, so the launcher takes it too
        {"é.TXT", nullptr}, // not in the code page
        {"😀.TXT", nullptr}, // not in the code page
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        const app::DosName name = app::check_dos_name(c.utf8);
        if (c.sjis == nullptr) {
            EXPECT_FALSE(name.sjis);
            EXPECT_NE(name.error.find("no valid DOS name"), std::string::npos) << name.error;
        } else {
            // ASSERT, as the next line dereferences the optional. It leaves the whole test, so
            // later rows are not tried after such a failure.
            ASSERT_TRUE(name.sjis) << name.error;
            EXPECT_EQ(*name.sjis, c.sjis);
        }
    }
}

TEST(DosNames, StoreFoldersAndPaths) {
    // A store folder is exactly one name below DATA on drive A or D. One closing backslash is
    // dropped, and the case is kept as typed.
    const NameCase folders[] = {
        {"D:\\DATA\\MAIL", "D:\\DATA\\MAIL"},
        {"a:\\data\\mail\\", "a:\\data\\mail"},
        {"D:\\DATA\\送信BOX", "D:\\DATA\\\x91\x97\x90\x4D"
                              "BOX"},
        {"D:\\DATA", nullptr},
        {"D:\\DATA\\", nullptr},
        {"C:\\DATA\\MAIL", nullptr},
        {"D:DATA\\MAIL", nullptr},
        {"D:\\DATA\\A\\B", nullptr},
        {"D:\\DATA\\..", nullptr},
        {"D:\\DATA\\TOOLONGNAME", nullptr},
    };
    for (const NameCase& c : folders) {
        SCOPED_TRACE(c.utf8);
        const app::DosName folder = app::check_store_folder(c.utf8);
        EXPECT_EQ(folder.sjis.has_value(), c.sjis != nullptr) << folder.error;
        if (c.sjis != nullptr && folder.sjis) {
            EXPECT_EQ(*folder.sjis, c.sjis);
        }
    }
    // Unlike a store folder, a path may have any of these depths, but it must start at the root
    // and end in a name.
    const NameCase paths[] = {
        {"A:\\LINK.DAT", "A:\\LINK.DAT"},
        {"D:\\SYS\\ソフト\\L.DAT", "D:\\SYS\\\x83\x5C\x83\x74\x83\x67\\L.DAT"},
        {"J:\\X", "J:\\X"},
        {"C:\\LINK.DAT", nullptr},
        {"A:LINK.DAT", nullptr},
        {"A:\\", nullptr},
        {"A:\\SYS\\", nullptr},
        {"A:\\A|B\\L.DAT", nullptr},
        {"D:\\..\\L.DAT", nullptr},
    };
    for (const NameCase& c : paths) {
        SCOPED_TRACE(c.utf8);
        const app::DosName path = app::check_dos_path(c.utf8);
        EXPECT_EQ(path.sjis.has_value(), c.sjis != nullptr) << path.error;
        if (c.sjis != nullptr && path.sjis) {
            EXPECT_EQ(*path.sjis, c.sjis);
        }
    }
    // Each component is a valid name of eight letters, so only the total length can be the reason
    // for refusal.
    std::string long_path = "D:";
    for (int i = 0; i < 16; ++i) {
        long_path += "\\ABCDEFGH";
    }
    EXPECT_FALSE(app::check_dos_path(long_path).sjis) << "144 bytes do not fit a DOS path";
}

TEST(DosNames, ShiftJisToUtf8) {
    EXPECT_EQ(app::sjis_to_utf8("\x83\x56\x83\x58\x83\x65\x83\x80"), "システム");
    // 0xB1 is a whole character in one byte, so it must not swallow a neighbour as a pair would.
    EXPECT_EQ(app::sjis_to_utf8("AB\xB1"), "ABｱ");
    EXPECT_EQ(app::sjis_to_utf8("A\x81"), "A\xEF\xBF\xBD") << "a cut pair shows as U+FFFD";
}

} // namespace
