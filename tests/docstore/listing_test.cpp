// Listing folders and documents, the folder display order and the name
// patterns of the document filter.

#include "docstore/listing.h"
#include "storage/far_memory.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace docstore_test {
namespace {

using namespace docstore;

using Names = std::vector<std::string>;

TEST(Patterns, SplitFilterTakesTheFirstTwoWords) {
    struct Row {
        const char* text;
        const char* first;
        const char* second;
    };
    // Leading and repeated blanks are skipped and a third word is dropped. An empty or blank text
    // gives *.* as the first pattern. The 16 letters of the last row are cut to 12 and the other
    // four thrown away, so Q and not MNOP becomes the second pattern.
    const Row rows[] = {
        {" A*.TXT  B.DOC X.Y", "A*.TXT", "B.DOC"},
        {"", "*.*", ""},
        {"   ", "*.*", ""},
        {"ONE", "ONE", ""},
        {"ABCDEFGHIJKLMNOP Q", "ABCDEFGHIJKL", "Q"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        char first[13];
        char second[13];
        split_filter(row.text, first, second);
        EXPECT_STREQ(first, row.first);
        EXPECT_STREQ(second, row.second);
    }
}

TEST(Patterns, MatchPatternFollowsDosWildcards) {
    const std::string kanji = sjis(u8"漢字.TXT"); // two double-byte characters
    struct Row {
        std::string name;
        std::string pattern;
        bool match;
    };
    // Matching goes byte by byte. Each kanji takes two bytes in Shift-JIS, so the two need four
    // question marks; in ?*.TXT the question mark takes the first byte and the star the other
    // three. A question mark must have a byte to stand for, so AC.TXT fails against A?C.TXT.
    const Row rows[] = {
        {"README", "README*", false}, // a star is only reached inside the text
        {"README1", "README*", true},
        {"README.TXT", "README.*", true},
        {"README", "README.*", true},
        {"ABC", "*.*", true},
        {"ABC.TXT", "*.*", true},
        {"ABC.TXT", ".TXT", false},
        {"ABC", "ABC.", false},
        {"ABC.TXT", "A*.TXT", true},
        {"B.TXT", "A*.TXT", false},
        {"ABC.TXT", "ABC", false},
        {"ABC", "ABC", true},
        {"ABC.TXT", "A?C.T?T", true},
        {"AC.TXT", "A?C.TXT", false},
        {kanji, "??.TXT", false}, // one "?" per byte is not enough for two characters
        {kanji, "????.TXT", true},
        {kanji, "?*.TXT", true},
        {kanji, "?.TXT", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + " ~ " + row.pattern);
        EXPECT_EQ(match_pattern(row.name.c_str(), row.pattern.c_str()), row.match);
    }
    // The answer is 0 for equal texts, 1 for a match that ended at a star and 2 for a mismatch.
    EXPECT_EQ(match_part("ABC", "ABC"), 0);
    EXPECT_EQ(match_part("ABC", "A*"), 1);
    EXPECT_EQ(match_part("ABC", "ABD"), 2);
}

// Reads the names through the indexes, because order_folders sorts those and not the records.
Names folder_names(const FolderOrder& order) {
    Names out;
    for (std::uint16_t i = 0; i < order.count; ++i) {
        out.push_back(order.names[order.indexes[i]].name);
    }
    return out;
}

TEST(FolderOrderTest, TheMainUnitPutsOutboxInboxFirstAndSystemLast) {
    const Names given = {"FOO", sjis(u8"受信BOX"), "ABC", sjis(u8"システム"), sjis(u8"送信BOX")};
    FolderRecord names[5];
    std::uint16_t indexes[5];
    for (std::uint16_t i = 0; i < 5; ++i) {
        std::snprintf(names[i].name, sizeof names[i].name, "%s", given[i].c_str());
        indexes[i] = i;
    }
    FolderOrder order{5, indexes, names};
    order_folders(&order, 0);
    EXPECT_EQ(folder_names(order),
              (Names{sjis(u8"送信BOX"), sjis(u8"受信BOX"), "ABC", "FOO", sjis(u8"システム")}));
    // The indexes still hold the first order; resetting them makes the second sort start from the
    // given one.
    for (std::uint16_t i = 0; i < 5; ++i) {
        indexes[i] = i;
    }
    // The card keeps plain byte order (katakana シ 0x83 before kanji 0x8E, 0x91).
    order_folders(&order, 1);
    EXPECT_EQ(folder_names(order),
              (Names{"ABC", "FOO", sjis(u8"システム"), sjis(u8"受信BOX"), sjis(u8"送信BOX")}));
    EXPECT_STREQ(names[0].name, "FOO"); // names stay where they are
}

TEST(FolderOrderTest, ShellSortOrdersManyNames) {
    constexpr std::uint16_t kCount = 40;
    FolderRecord names[kCount];
    std::uint16_t indexes[kCount];
    for (std::uint16_t i = 0; i < kCount; ++i) {
        // 17 and 40 share no factor, so each number from 0 to 39 comes up once, in the order 0,
        // 17, 34, 11 and so on. Two padded digits make byte order the same as number order.
        std::snprintf(names[i].name, sizeof names[i].name, "N%02u", (i * 17U) % kCount);
        indexes[i] = i;
    }
    FolderOrder order{kCount, indexes, names};
    // Unit 1 sorts by plain bytes, with no folder given a fixed place.
    order_folders(&order, 1);
    const Names sorted = folder_names(order);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    EXPECT_EQ(sorted.front(), "N00");
    EXPECT_EQ(sorted.back(), "N39");
}

class ListingTest : public StoreTest {
protected:
    Names list(const char* folder, const char* filter, std::uint16_t include_hidden = 0,
               std::uint16_t* code = nullptr) {
        // No case here expects 77, so a listing that leaves the count unset cannot pass for an
        // empty one.
        std::uint16_t count = 77;
        DocumentEntry* entries = nullptr;
        const std::uint16_t result =
            list_documents(folder, filter, &count, &entries, include_hidden);
        if (code != nullptr) {
            *code = result;
        }
        Names out;
        for (std::uint16_t i = 0; i < count; ++i) {
            out.push_back(entries[i].record.name);
        }
        if (count == 0) {
            EXPECT_EQ(entries, nullptr);
        }
        // The caller owns the block. The names were copied into out above and so outlive the
        // release, which is called for a null block as well.
        storage::release_far_block(&entries);
        EXPECT_EQ(dos().open_file_count(), 0U);
        return out;
    }
};

TEST_F(ListingTest, FoldersAreThoseOfTheListThatExist) {
    make_folder("D", "KEEP");
    make_folder("D", "ALSO");
    // GONE has a record but no folder. The other two come back in the order of the list, KEEP
    // before ALSO, not sorted by name.
    write_file(host("D/DATA/DATAINFO.SYS"),
               header("AFCD", 3) + field("KEEP", 13) + field("GONE", 13) + field("ALSO", 13));
    std::uint16_t count = 0;
    FolderRecord* names = nullptr;
    ASSERT_EQ(list_folders(kMainUnit, &count, &names), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0].name, "KEEP");
    EXPECT_STREQ(names[1].name, "ALSO");
    storage::release_far_block(&names);
    // The synchronisation took GONE's record out of the list first.
    EXPECT_EQ(read_file(host("D/DATA/DATAINFO.SYS")),
              header("AFCD", 2) + field("KEEP", 13) + field("ALSO", 13));

    // A card without folders lists nothing.
    fs::create_directories(host("A/DATA"));
    ASSERT_EQ(list_folders(kCard, &count, &names), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(ListingTest, DocumentsCarryTheirFilesSizeAndDate) {
    const fs::path folder = make_folder("D", "MAIL");
    write_file(folder / "A.TXT", "12345");
    // The first record is stored in lower case with hidden 5 and level 9; the listing gives its
    // name in capitals and brings hidden to 0 and level to 3. MISSING.TXT has no file, and
    // DIRINFO.SYS is the list itself, so both are left out and the count is 1.
    write_file(folder / "DIRINFO.SYS", header("AFCH", 3) +
                                           doc_record("a.txt", "Title", "", "", 5, 9, 1) +
                                           doc_record("MISSING.TXT") + doc_record("DIRINFO.SYS"));
    std::uint16_t count = 0;
    DocumentEntry* entries = nullptr;
    ASSERT_EQ(list_documents("D:\\DATA\\MAIL", nullptr, &count, &entries, 0), 0);
    ASSERT_EQ(count, 1);
    platform::FileStatus status{};
    ASSERT_EQ(dos().status("D:\\DATA\\MAIL\\A.TXT", status), 0);
    const DocumentEntry& e = entries[0];
    EXPECT_STREQ(e.record.name, "A.TXT");
    EXPECT_STREQ(e.record.title, "Title");
    EXPECT_EQ(e.record.hidden, 0);
    EXPECT_EQ(e.record.level, 3);
    EXPECT_EQ(e.record.mark, 1);
    EXPECT_EQ(e.size, 5U);
    EXPECT_EQ(e.time, status.time);
    EXPECT_EQ(e.date, status.date);
    storage::release_far_block(&entries);
    // The record of the missing file stays in the list.
    EXPECT_EQ(count_of(read_file(folder / "DIRINFO.SYS")), 3U);
}

TEST_F(ListingTest, TheFilterKeepsDocumentsMatchingEitherPattern) {
    const Names files = {"A1.TXT", "AB.TXT", "A.DOC", "B.DOC", "X.Y", "C.TXT"};
    const fs::path folder = make_folder("D", "MAIL", files);
    write_file(folder / "DIRINFO.SYS", dirinfo(files));
    // A1.TXT and AB.TXT match the first pattern and B.DOC the second. X.Y is a third word, which
    // split_filter drops, so the file of that name stays out. The result keeps the order of the
    // records.
    EXPECT_EQ(list("D:\\DATA\\MAIL", " A*.TXT  B.DOC X.Y"), (Names{"A1.TXT", "AB.TXT", "B.DOC"}));
    EXPECT_EQ(list("D:\\DATA\\MAIL", " a*.txt"), (Names{"A1.TXT", "AB.TXT"}));
    EXPECT_EQ(list("D:\\DATA\\MAIL", ""), files);
    EXPECT_EQ(list("D:\\DATA\\MAIL", "NONE.*"), Names{});
}

TEST_F(ListingTest, HiddenDocumentsAreLeftOutOnlyWhileTheSettingIsOn) {
    const fs::path folder = make_folder("D", "MAIL", {"SEEN.TXT", "HID.TXT"});
    // Only the value 1 hides a document, so the 2 of SEEN.TXT keeps it visible while the setting
    // is on. The last call shows that include_hidden overrides the setting.
    write_file(folder / "DIRINFO.SYS", header("AFCH", 2) + doc_record("SEEN.TXT", "", "", "", 2) +
                                           doc_record("HID.TXT", "", "", "", 1));
    store_state().hide_setting = 0;
    EXPECT_EQ(list("D:\\DATA\\MAIL", nullptr), (Names{"SEEN.TXT", "HID.TXT"}));
    store_state().hide_setting = 1;
    EXPECT_EQ(list("D:\\DATA\\MAIL", nullptr), (Names{"SEEN.TXT"}));
    EXPECT_EQ(list("D:\\DATA\\MAIL", nullptr, 1), (Names{"SEEN.TXT", "HID.TXT"}));
}

// A few records are looked for by name, many by reading the folder: both
// keep a record only when a file of exactly its name is there, and of
// several records of one name only the first.
TEST_F(ListingTest, FewRecordsOrManyAreMatchedAlike) {
    const fs::path folder = make_folder("D", "MAIL", {"A.TXT", "LONGNAME.TXT", "BX.TXT", "C.TXT"});
    fs::create_directories(folder / "SUB.TXT");
    // a.txt repeats A.TXT in another case, and the second C.TXT repeats the first. LONGNAME1.TXT
    // has nine characters before the dot and must not be cut to match LONGNAME.TXT, which exists.
    // SUB.TXT is a folder, and GONE.TXT is not there.
    const Names base = {"A.TXT", "a.txt", "LONGNAME1.TXT", "SUB.TXT", "C.TXT", "GONE.TXT", "C.TXT"};
    Names unsearchable = base; // names no search could ask for
    // Searched for as a pattern, B?.TXT would find BX.TXT, and ..\C.TXT is a path and not a name;
    // neither may bring in an entry.
    unsearchable.insert(unsearchable.begin() + 2, {"B?.TXT", "..\\C.TXT"});
    Names many = base;
    // These bring the list from 7 records to 27, and the answers must stay the same.
    for (int i = 0; i < 20; ++i) {
        many.push_back("P" + std::to_string(i) + ".TXT"); // no files
    }
    for (const Names& records : {base, unsearchable, many}) {
        SCOPED_TRACE(records.size());
        write_file(folder / "DIRINFO.SYS", dirinfo(records));
        EXPECT_EQ(list("D:\\DATA\\MAIL", nullptr), (Names{"A.TXT", "C.TXT"}));
        EXPECT_EQ(list("D:\\DATA\\MAIL", "C.TXT"), (Names{"C.TXT"}));
    }
}

TEST_F(ListingTest, AFolderWhoseListCannotBeOpenedListsEmpty) {
    const fs::path folder = make_folder("D", "MAIL", {"A.TXT"});
    // open_info_file refuses a wrong magic or a missing folder with 3, but list_documents answers
    // 0 with no entries. By the code alone a caller cannot tell such a folder from an empty one.
    write_file(folder / "DIRINFO.SYS", header("XXXX", 1) + doc_record("A.TXT"));
    std::uint16_t code = 99;
    EXPECT_EQ(list("D:\\DATA\\MAIL", nullptr, 0, &code), Names{});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(list("D:\\DATA\\NOPE", nullptr, 0, &code), Names{});
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace docstore_test
