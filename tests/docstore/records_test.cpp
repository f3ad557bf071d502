// The records' byte layouts: every field at its documented offset,
// little-endian, with the store's normalisation of hidden and level.

#include "docstore/records.h"
#include "store_fixture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace docstore_test {
namespace {

using namespace docstore;

// Takes the length from the caller because the layouts contain zero bytes, which would end a C
// string.
std::string bytes_of(const std::uint8_t* p, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

TEST(Records, DocumentRecordFieldsSitAtTheirOffsets) {
    DocumentRecord r;
    std::strcpy(r.name, "A.UST");
    std::strcpy(r.title, "Title");
    std::strcpy(r.aux1, "X1");
    std::strcpy(r.aux2, "X2");
    r.hidden = 1;
    r.level = 2;
    r.reserved = 9; // always written as 0
    r.mark = 0xAB;
    std::uint8_t out[kDocumentRecordBytes];
    encode_document_record(r, out);
    // doc_record takes the mark before the reserved byte but writes them the other way round, here
    // 0 and then 0xAB.
    EXPECT_EQ(bytes_of(out, sizeof out), doc_record("A.UST", "Title", "X1", "X2", 1, 2, 0xAB, 0));

    // The two bytes of 0x0201 differ, so a swapped order would show. Decoding keeps hidden and
    // level as stored; only encoding brings them into range.
    const std::string in = doc_record("B.TXT", "T", "", "", 0x0201, 7, 5, 3);
    const DocumentRecord d =
        decode_document_record(reinterpret_cast<const std::uint8_t*>(in.data()));
    EXPECT_STREQ(d.name, "B.TXT");
    EXPECT_EQ(d.hidden, 0x0201);
    EXPECT_EQ(d.level, 7);
    EXPECT_EQ(d.reserved, 3);
    EXPECT_EQ(d.mark, 5);
}

TEST(Records, HiddenOtherThanOneAndLevelAboveThreeAreWrittenAsZeroAndThree) {
    DocumentRecord r;
    std::strcpy(r.name, "N");
    r.hidden = 2;
    r.level = 200;
    std::uint8_t out[kDocumentRecordBytes];
    encode_document_record(r, out);
    // The four text fields take 13 + 31 + 13 + 13 = 70 bytes, so hidden sits at 70 and 71 and the
    // level at 72.
    EXPECT_EQ(out[70], 0);
    EXPECT_EQ(out[71], 0);
    EXPECT_EQ(out[72], 3);
}

TEST(Records, ANameWithoutNulIsReadAsItsFirstTwelveBytes) {
    std::string in = doc_record("");
    // This overwrites the field's NUL as well, so the decoder has to give up the 13th byte to end
    // the name itself.
    std::memset(in.data(), 'Q', 13);
    const DocumentRecord d =
        decode_document_record(reinterpret_cast<const std::uint8_t*>(in.data()));
    EXPECT_EQ(std::string(d.name), std::string(12, 'Q'));
}

TEST(Records, ToolMenuEntryAndAddressRecordLayouts) {
    ToolMenuEntry e;
    e.kind = 2;
    std::strcpy(e.title, "Melt");
    std::strcpy(e.tool_name, "Tool");
    std::strcpy(e.module_path, "D:\\DATA\\ZORVELT\\ZORVELT.EXE");
    std::strcpy(e.label, "Lbl");
    std::uint8_t out[kToolMenuEntryBytes];
    encode_tool_menu_entry(e, out);
    // In the bytes the title and the tool name come before the module path, although tool_entry
    // takes the path second. The entry is 2 + 21 + 31 + 64 + 9 = 127 bytes long.
    EXPECT_EQ(bytes_of(out, sizeof out),
              tool_entry(2, "D:\\DATA\\ZORVELT\\ZORVELT.EXE", "Melt", "Tool", "Lbl"));
    const ToolMenuEntry back = decode_tool_menu_entry(out);
    EXPECT_EQ(back.kind, 2);
    EXPECT_STREQ(back.module_path, e.module_path);
    EXPECT_STREQ(back.label, "Lbl");

    AddressRecord a;
    std::strcpy(a.document, "DOC.TXT");
    std::strcpy(a.address, "DOC.ADR");
    std::uint8_t ab[kAddressRecordBytes];
    encode_address_record(a, ab);
    EXPECT_EQ(bytes_of(ab, sizeof ab), address_record("DOC.TXT", "DOC.ADR"));
}

TEST(Records, InfoHeaderIsMagicThenLittleEndianCount) {
    InfoHeader h;
    std::memcpy(h.magic, kDocumentListMagic, 4);
    // Four different bytes make the order visible: the header holds 04 03 02 01.
    h.count = 0x01020304;
    std::uint8_t out[kInfoHeaderBytes];
    encode_info_header(h, out);
    EXPECT_EQ(bytes_of(out, sizeof out), header("AFCH", 0x01020304));
    EXPECT_EQ(decode_info_header(out).count, 0x01020304U);
}

} // namespace
} // namespace docstore_test
