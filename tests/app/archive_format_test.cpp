// The kind of an archive from its first bytes, and a message box text as
// one line.

#include "archive_format.h"
#include "core/messages.h"
#include "dos_names.h"
#include "run_judgement.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using app::ArchiveFormat;

TEST(ArchiveFormat, TellsTheKindFromTheFirstBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        ArchiveFormat format;
    };
    // Header layouts as lhasa, unzip and uudecode read them.
    const Case cases[] = {
        {"an LZH member header", std::string("\x22\x10-lh5-\x20\0\0\0", 11), ArchiveFormat::Lzh},
        {"a stored LZH member", std::string("\x22\x10-lh0-", 7), ArchiveFormat::Lzh},
        {"a ZIP local header", std::string("PK\x03\x04\x14\0", 6), ArchiveFormat::Zip},
        {"an empty ZIP", std::string("PK\x05\x06", 4) + std::string(18, '\0'), ArchiveFormat::Zip},
        {"uuencoded", "begin 644 NOTE.TXT\r\nM5&AE\r\n`\r\nend\r\n", ArchiveFormat::Uuencoded},
        {"uuencoded after a mail header", "Subject: x\n\nbegin 600 A.TXT\n`\nend\n",
         ArchiveFormat::Uuencoded},
        {"uuencoded in base64", "begin-base64 644 A.TXT\nYWJj\n====\n", ArchiveFormat::Uuencoded},
        {"a text that begins with the word", "begin here\n", ArchiveFormat::Unknown},
        {"too short", "PK", ArchiveFormat::Unknown},
        {"nothing", "", ArchiveFormat::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(app::archive_format_of(c.bytes), c.format);
    }
    EXPECT_EQ(app::format_read_by("PKUNZIP.EXE"), ArchiveFormat::Zip);
    EXPECT_EQ(app::format_read_by("PKZIP.EXE"), ArchiveFormat::Unknown) << "compresses only";
}

TEST(MessageText, IsOneLineAsTheBoxShowsIt) {
    // The table pads lines with full-width blanks; message 43 also leads with them.
    EXPECT_EQ(app::one_line("文書情報の読み込みに\n失敗しました。　　　"),
              "文書情報の読み込みに失敗しました。");
    EXPECT_EQ(app::one_line("　指定されたツールは　\n　扱えません。　　　　"),
              "指定されたツールは扱えません。");
    EXPECT_EQ(app::one_line("UUDX.EXE\nがありません。"), "UUDX.EXE がありません。");
    EXPECT_EQ(app::message_number("文書情報の読み込みに\n失敗しました。　　　"), 30);
    EXPECT_EQ(app::message_number("文書情報の読み込みに失敗しました。"), 0) << "exact text only";
}

// The numbers are found among the messages' source texts: each is what its
// Shift-JIS in the table reads as, so a box showing the table's text is
// found by it (the first of those with the same text, as 28 and 42), also
// with the count line the tool adds to some.
TEST(MessageText, EachTableTextIsFoundByItsNumber) {
    for (std::uint16_t n = 1; n <= core::kMessageCount; ++n) {
        const std::string shown = app::sjis_to_utf8(core::message_text(n));
        EXPECT_EQ(shown, core::message_source_text(n)) << n;
        std::uint16_t first = 1;
        while (app::sjis_to_utf8(core::message_text(first)) != shown) {
            ++first;
        }
        EXPECT_EQ(app::message_number(shown), first) << shown;
        EXPECT_EQ(app::message_number(shown + "\n3"), first) << shown;
    }
    EXPECT_EQ(app::message_number(app::sjis_to_utf8(core::message_text(42))), 28);
}

} // namespace
