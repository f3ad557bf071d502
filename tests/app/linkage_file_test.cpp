// The linkage file's bytes, read back field by field at the offsets the
// e-mail application and the tool agree on.

#include "linkage_file.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Encodes linkage requests and checks the bytes at literal offsets: a 425-byte header, then one
// 13-byte entry per file. The two readers below take a little-endian number or a NUL-ended text
// straight from the byte string, so the checks share no layout code with the encoder. One test
// walks a table of ordinary requests; the other uses a count above 255 and texts longer than their
// fields.
std::uint16_t u16_at(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

// The text of a field up to its NUL; the NUL must lie inside the field.
std::string text_at(const std::string& b, std::size_t at, std::size_t size) {
    const std::string field = b.substr(at, size);
    const std::size_t nul = field.find('\0');
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. Without a NUL the
    // whole field is returned, so the caller's comparison still has a text to show.
    EXPECT_NE(nul, std::string::npos) << "field at " << at << " has no NUL";
    return field.substr(0, nul);
}

struct LinkageCase {
    const char* what;
    app::LinkageRequest request;
    std::uint16_t file_count;
    std::uint16_t operation;
    const char* document;
};

TEST(LinkageFile, HeaderFieldsAndEntries) {
    // The literal is split because a hex escape takes in all hex digits that follow: \x4D joined
    // to BOX would read the B as part of the number.
    const std::string dbcs_folder = "D:\\DATA\\\x91\x97\x90\x4D"
                                    "BOX";
    const LinkageCase cases[] = {
        {"compress of one document",
         {app::LinkageOperation::Compress, app::kMailApplication, "D:\\DATA\\MAIL", {"X.TXT"}},
         1,
         1,
         "X.TXT"},
        {"compress of three documents",
         {app::LinkageOperation::Compress,
          app::kMailApplication,
          "A:\\DATA\\CARD",
          {"A.TXT", "ABCDEFGH.UST", "C.MEM"}},
         3,
         1,
         "A.TXT"},
        {"decompress of an archive",
         {app::LinkageOperation::Decompress, app::kMailApplication, dbcs_folder, {"ARC.LZH"}},
         1,
         2,
         "ARC.LZH"},
    };
    for (const LinkageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string b = app::encode_linkage(c.request);
        // Fatal on a mismatch, since the checks below index by fixed offsets. Three files give 425
        // + 39 = 464 bytes.
        ASSERT_EQ(b.size(), 425 + 13 * c.request.files.size());
        EXPECT_EQ(u16_at(b, 18), c.file_count);
        EXPECT_EQ(u16_at(b, 22), c.operation);
        EXPECT_EQ(text_at(b, 88, 64), "I:\\AP\\MAIL.EXE");
        EXPECT_EQ(text_at(b, 152, 247), c.request.source_folder);
        EXPECT_EQ(text_at(b, 399, 13), c.document);
        for (std::size_t i = 0; i < c.request.files.size(); ++i) {
            EXPECT_EQ(text_at(b, 425 + 13 * i, 13), c.request.files[i]);
        }
        // The reserved stretches stay zero.
        for (auto [from, to] : {std::pair{0, 18}, {20, 22}, {24, 88}, {412, 425}}) {
            EXPECT_EQ(b.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)),
                      std::string(static_cast<std::size_t>(to - from), '\0'));
        }
    }
}

TEST(LinkageFile, CountIsLittleEndianAndTextsKeepTheirNul) {
    app::LinkageRequest r;
    r.source_folder = "D:\\DATA\\MAIL";
    // 300 is 0x012C, so the low byte 0x2C comes first at 18 and 0x01 follows at 19.
    r.files.assign(300, "F.TXT");
    r.return_app = std::string(80, 'R');
    r.files[0] = "ABCDEFGHIJKLMNOP"; // longer than an entry
    const std::string b = app::encode_linkage(r);
    EXPECT_EQ(static_cast<std::uint8_t>(b[18]), 0x2C);
    EXPECT_EQ(static_cast<std::uint8_t>(b[19]), 0x01);
    EXPECT_EQ(text_at(b, 88, 64), std::string(63, 'R'));
    EXPECT_EQ(text_at(b, 425, 13), "ABCDEFGHIJKL");
    EXPECT_EQ(text_at(b, 438, 13), "F.TXT");
}

} // namespace
