// Synchronising the document and folder lists with the disk.

#include "docstore/info_files.h"
#include "docstore/listing.h"
#include "docstore/sync.h"
#include "storage/far_memory.h"
#include "store_fixture.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>

namespace docstore_test {
namespace {

using namespace docstore;

using Names = std::vector<std::string>;

// Runs sync_documents, sync_folders and remove_records on folders laid out on the host and
// compares the resulting lists with images built byte by byte. The tests write files and lists,
// let the store work through the DOS, then read DIRINFO.SYS, ADRINFO.SYS or DATAINFO.SYS back from
// the host. A list is an 8-byte header, a magic and a count, followed by records of 75, 26 or 13
// bytes, so record i starts at 8 + i * size. New records may come in any order, so tests with
// several new files compare sorted names or sets. Removal order is fixed and is compared exactly.
Names sorted(Names v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(StoreTest, ANewFileGetsARecordWithItsTitleAndEmptyFields) {
    const fs::path folder = make_folder("D", "MAIL", {"PLAIN.TXT"});
    // The twelve leading spaces and the trailing zeros must not become part of the title: only
    // "Dear" is expected in the record.
    write_file(folder / "LETTER.UST", std::string(12, ' ') + "Dear" + std::string(30, '\0'));
    write_file(folder / "DIRINFO.SYS", header("AFCH", 0));

    EXPECT_EQ(sync_documents("D:\\DATA\\MAIL"), 0);
    EXPECT_EQ(dos().open_file_count(), 0U);
    const std::string list = read_file(folder / "DIRINFO.SYS");
    ASSERT_EQ(list.size(), 8U + 2 * 75);
    const Names names = record_names(list);
    ASSERT_EQ(sorted(names), (Names{"LETTER.UST", "PLAIN.TXT"}));
    for (std::size_t i = 0; i < 2; ++i) {
        // A file without a title of its own gets its name in parentheses, while LETTER.UST gets
        // the text found in its contents.
        const std::string title = names[i] == "PLAIN.TXT" ? "(PLAIN.TXT)" : "Dear";
        // All 75 bytes are compared, so the aux fields, hidden, level, mark and reserved must be
        // zero in a new record.
        EXPECT_EQ(record_field(list, i, 0, 75), doc_record(names[i], title)) << names[i];
    }
}

TEST_F(StoreTest, ARecordOfADeletedFileIsReplacedByTheLastRecord) {
    const fs::path folder = make_folder("D", "MAIL", {"A.TXT", "C.TXT", "D.TXT"});
    // A.TXT and D.TXT carry non-zero hidden, level and mark values, so a record rebuilt from its
    // file instead of kept would show. B.TXT at index 1 has no file: the record at index 3 moves
    // there, the count goes from 4 to 3, and the order becomes A, D, C.
    std::string list = header("AFCH", 4) + doc_record("A.TXT", "a", "x", "y", 1, 2, 3) +
                       doc_record("B.TXT", "b") + doc_record("C.TXT", "c") +
                       doc_record("D.TXT", "d", "", "", 0, 1, 7);
    write_file(folder / "DIRINFO.SYS", list);

    EXPECT_EQ(sync_documents("D:\\DATA\\MAIL"), 0);
    // Kept records are not changed; D.TXT took B.TXT's place.
    EXPECT_EQ(read_file(folder / "DIRINFO.SYS"),
              header("AFCH", 3) + doc_record("A.TXT", "a", "x", "y", 1, 2, 3) +
                  doc_record("D.TXT", "d", "", "", 0, 1, 7) + doc_record("C.TXT", "c"));
}

TEST_F(StoreTest, TwoRecordsOfOneNameShrinkToOne) {
    const fs::path folder = make_folder("D", "MAIL", {"A.TXT", "B.TXT"});
    // Both A.TXT records are identical, so the result does not tell which one survived: dropping
    // the first and moving the last into its place gives the same bytes as dropping the last.
    write_file(folder / "DIRINFO.SYS", dirinfo({"A.TXT", "B.TXT", "A.TXT"}));
    EXPECT_EQ(sync_documents("D:\\DATA\\MAIL"), 0);
    EXPECT_EQ(read_file(folder / "DIRINFO.SYS"), dirinfo({"A.TXT", "B.TXT"}));
}

TEST_F(StoreTest, OnlyPlainFilesOfTheFolderGetRecords) {
    // There is no DIRINFO.SYS yet, so the synchronisation has to make it. OLD.ADR and CONTRL.FIL
    // are ordinary files to the DOS but get no record because of their names, and the list files
    // themselves get none either.
    const fs::path folder = make_folder("D", "MAIL", {"PLAIN.TXT", "OLD.ADR", "CONTRL.FIL"});
    put_dos("D:\\DATA\\MAIL\\HID.TXT", "h", platform::attribute::kHidden);
    put_dos("D:\\DATA\\MAIL\\SYS.TXT", "s", platform::attribute::kSystem);
    fs::create_directories(folder / "SUB");
    EXPECT_EQ(sync_documents("D:\\DATA\\MAIL"), 0);
    EXPECT_EQ(record_names(read_file(folder / "DIRINFO.SYS")), (Names{"PLAIN.TXT"}));
}

TEST_F(StoreTest, AddressLinksArePrunedAndUnreferencedAddressFilesDeleted) {
    const fs::path folder = make_folder("D", "MAIL", {"A.TXT", "B.TXT", "A.ADR", "B.ADR", "Z.ADR"});
    write_file(folder / "DIRINFO.SYS", dirinfo({"A.TXT", "B.TXT", "GONE.TXT"}));
    // GONE.TXT's link and B.TXT's link name the same address file in different letter case.
    // Dropping the first link must not cost B.TXT its file, so B.ADR stays, while Z.ADR, which no
    // link names, goes.
    write_file(folder / "ADRINFO.SYS", header("AFCR", 3) + address_record("A.TXT", "A.ADR") +
                                           address_record("GONE.TXT", "B.ADR") +
                                           address_record("B.TXT", "b.adr"));
    EXPECT_EQ(sync_documents("D:\\DATA\\MAIL"), 0);
    EXPECT_EQ(read_file(folder / "ADRINFO.SYS"), header("AFCR", 2) +
                                                     address_record("A.TXT", "A.ADR") +
                                                     address_record("B.TXT", "b.adr"));
    EXPECT_TRUE(fs::exists(folder / "A.ADR"));
    EXPECT_TRUE(fs::exists(folder / "B.ADR")); // named case-blind by B.TXT's link
    EXPECT_FALSE(fs::exists(folder / "Z.ADR"));

    // Without an address list every address file goes.
    const fs::path other = make_folder("D", "OTHER", {"A.TXT", "A.ADR"});
    EXPECT_EQ(sync_documents("D:\\DATA\\OTHER"), 0);
    // The missing address list is made anew as a bare 8-byte header with a count of zero.
    EXPECT_EQ(read_file(other / "ADRINFO.SYS"), header("AFCR", 0));
    EXPECT_FALSE(fs::exists(other / "A.ADR"));
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(StoreTest, SixHundredFilesEndAtFiveHundredRecords) {
    Names files;
    for (int i = 0; i < 600; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.TXT", i);
        files.push_back(name);
    }
    const fs::path folder = make_folder("D", "MANY", files);
    std::uint16_t unregistered = 0;
    EXPECT_EQ(sync_documents("D:\\DATA\\MANY", &unregistered), 0);
    EXPECT_EQ(unregistered, 100) << "the files past the limit are counted";
    const std::string list = read_file(folder / "DIRINFO.SYS");
    EXPECT_EQ(count_of(list), 500U);
    EXPECT_EQ(list.size(), 8U + 75 * 500);
    const Names names = record_names(list);
    // A set drops repeats, so 500 distinct names show that no file was registered twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 500U);
    // In step again: nothing is left out any more than before.
    EXPECT_EQ(sync_documents("D:\\DATA\\MANY", &unregistered), 0);
    // The count is taken afresh on each run and is not added to the caller's old value: 600 files
    // less 500 records is 100 again, not 200.
    EXPECT_EQ(unregistered, 100);
    EXPECT_EQ(record_names(read_file(folder / "DIRINFO.SYS")), names);
}

// The working lists are bounded by what a list holds, not by the files:
// 20,000 files (an archive's members) fill the list to 500 and count the
// rest, and so does every synchronisation after.
TEST_F(StoreTest, TwentyThousandFilesFillTheListAndAreCounted) {
    // Empty files: a drive's clusters would not hold 20,000 files of text.
    const fs::path folder = make_folder("D", "MANY");
    for (int i = 0; i < 20000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%05d.TXT", i);
        write_file(folder / name, "");
    }
    // The first round starts without a list and fills it; the second starts with a full one, where
    // every record still has its file. Both must leave out 20,000 - 500 = 19,500 files.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::uint16_t unregistered = 0;
        ASSERT_EQ(sync_documents("D:\\DATA\\MANY", &unregistered), 0);
        EXPECT_EQ(unregistered, 19500);
        const std::string list = read_file(folder / "DIRINFO.SYS");
        EXPECT_EQ(list.size(), 8U + 75 * 500);
        const Names names = record_names(list);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 500U);
        EXPECT_EQ(dos().open_file_count(), 0U);
    }
}

TEST_F(StoreTest, AnAppendThatRunsOutOfSpaceStillPrunesAndIsReported) {
    const fs::path folder = make_folder("D", "MAIL", {"A.TXT", "NEW.TXT", "X.ADR"});
    // Exactly one cluster of records: the new one needs a cluster more.
    const std::size_t per_cluster = (std::size_t{m_settings.drive_d.cluster_bytes} - 8) / 75;
    // The division rounds down, so the header and these records fit in one cluster and fewer than
    // 75 bytes remain. With a 4,096-byte cluster, for example, that is 54 records and 4,058 bytes,
    // with 38 left over.
    Names names(per_cluster, "");
    for (std::size_t i = 0; i < per_cluster; ++i) {
        // Only A.TXT has a file. The other records are stale and due for removal in the same run
        // that has to append NEW.TXT.
        names[i] = i == 0 ? "A.TXT" : "GONE" + std::to_string(i) + ".TXT";
    }
    const std::string before = dirinfo(names);
    write_file(folder / "DIRINFO.SYS", before);
    // The address list exists beforehand, so the full drive need not hold a new one. It is empty,
    // which leaves X.ADR without a link and due for deletion.
    write_file(folder / "ADRINFO.SYS", header("AFCR", 0));
    dos().fill_drive('D', 0);

    // Mended: the failed append is reported rather than hidden behind the
    // pruning's success.
    EXPECT_EQ(sync_documents("D:\\DATA\\MAIL"), store_code::kWriteFailed);
    EXPECT_FALSE(fs::exists(folder / "X.ADR"));
    dos().unfill_drive('D');
    platform::FileHandle file = 0;
    std::uint32_t count = 0;
    // Opening the list through the store shows that its header still reads as a valid one after
    // the failed append.
    ASSERT_EQ(open_info_file("D:\\DATA\\MAIL", &file, &count), 0);
    close_guarded(file);
    // The stale records are all still there: after a failed append no document record is removed,
    // although the address files were pruned.
    EXPECT_EQ(record_names(read_file(folder / "DIRINFO.SYS")), names);
}

// Many records go out in few writes: a disk that fills within one of them
// still gets the records up to where the space ends, and the list keeps
// its old count.
TEST_F(StoreTest, ADiskThatFillsWithinAnAppendKeepsTheOldList) {
    Names files{"A.TXT"};
    // 120 new records need 9,000 bytes, while the list so far takes only 8 + 75 = 83 bytes of its
    // cluster.
    for (int i = 0; i < 120; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "N%03d.TXT", i);
        files.push_back(name);
    }
    const fs::path folder = make_folder("D", "MAIL", files);
    write_file(folder / "DIRINFO.SYS", dirinfo({"A.TXT"}));
    write_file(folder / "ADRINFO.SYS", header("AFCR", 0));
    dos().fill_drive('D', 0);

    EXPECT_EQ(sync_documents("D:\\DATA\\MAIL"), store_code::kWriteFailed);
    dos().unfill_drive('D');
    const std::string list = read_file(folder / "DIRINFO.SYS");
    // The count still says one, so a reader stops before the appended records. Raising it before
    // all the records were written would make a reader take a cut record for a whole one.
    EXPECT_EQ(count_of(list), 1U);
    // The file's one cluster is full: the new records that fit are there.
    ASSERT_EQ(list.size(), std::size_t{m_settings.drive_d.cluster_bytes});
    const std::string second = list.substr(8 + 75, 13);
    EXPECT_EQ(second.front(), 'N') << "a new record follows the old one";
    EXPECT_EQ(record_names(list), Names{"A.TXT"});
}

// The lists are read many records at a time: records on either side of
// where one read ends and the next begins (109 document records, 315
// address records a read) are each seen whole.
TEST_F(StoreTest, LongListsAreReadWholeAcrossTheirReads) {
    Names files;
    std::string list = header("AFCH", 300);
    std::string links = header("AFCR", 400);
    for (int i = 0; i < 400; ++i) {
        const std::string name = "R" + std::to_string(i) + ".TXT";
        if (i < 300) {
            list += doc_record(name, "t" + std::to_string(i), "x" + std::to_string(i));
            // With 109 records a read, index 108 is the last of the first read and 109 the first
            // of the second. Taking away the files of 108 and 110 puts a removal on each side of
            // that boundary, with the record of 109 kept between them.
            if (i != 108 && i != 110) {
                files.push_back(name);
            }
        }
        links += address_record(name, "A" + std::to_string(i) + ".ADR");
    }
    const fs::path folder = make_folder("D", "MAIL", files);
    // A5.ADR belongs to a document that stays and A108.ADR to one whose file is gone. A314.ADR and
    // A315.ADR sit on both sides of the address read boundary and are linked from names with
    // neither record nor file. Only A5.ADR may survive, so a link must be dropped before the
    // address files are judged.
    for (const char* address : {"A5.ADR", "A108.ADR", "A314.ADR", "A315.ADR"}) {
        write_file(folder / address, "a");
    }
    write_file(folder / "DIRINFO.SYS", list);
    write_file(folder / "ADRINFO.SYS", links);

    EXPECT_EQ(sync_documents("D:\\DATA\\MAIL"), 0);
    // The last records took the places of the two whose files went.
    std::string expected = list;
    // The gaps are filled from the front, each with the record that is last at that moment: 299
    // goes to 108, then 298 goes to 110. Filling them the other way round would give different
    // bytes.
    expected.replace(8 + 108 * 75, 75, list.substr(8 + 299 * 75, 75));
    expected.replace(8 + 110 * 75, 75, list.substr(8 + 298 * 75, 75));
    expected.resize(8 + 298 * 75);
    expected.replace(4, 4, u32le(298));
    EXPECT_EQ(read_file(folder / "DIRINFO.SYS"), expected);
    std::uint16_t count = 0;
    DocumentEntry* entries = nullptr;
    ASSERT_EQ(list_documents("D:\\DATA\\MAIL", nullptr, &count, &entries, 1), 0);
    ASSERT_EQ(count, 298);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string want = expected.substr(8 + i * 75, 75);
        // The record begins with its zero-ended name, so the string comparison stops there; aux1
        // starts at byte 44. Since aux1 holds the record's own number, a name paired with another
        // record's fields would show.
        EXPECT_STREQ(entries[i].record.name, want.c_str()) << i;
        EXPECT_STREQ(entries[i].record.aux1, want.c_str() + 44) << i;
    }
    storage::release_far_block(&entries);
    // Links close up in their old order, unlike document records, where the last one jumps into
    // the gap. Of 400 links the 100 from R300 on have no document and two more lost theirs, which
    // leaves 298.
    std::string kept = header("AFCR", 298);
    for (int i = 0; i < 300; ++i) {
        if (i != 108 && i != 110) {
            kept += links.substr(8 + std::size_t(i) * 26, 26);
        }
    }
    EXPECT_EQ(read_file(folder / "ADRINFO.SYS"), kept);
    EXPECT_TRUE(fs::exists(folder / "A5.ADR"));
    for (const char* gone : {"A108.ADR", "A314.ADR", "A315.ADR"}) {
        EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    }
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(StoreTest, TheFolderListFollowsTheFoldersOfData) {
    make_folder("D", "KEEP");
    make_folder("D", "NEW");
    make_folder("D", "ZORVELT");
    write_file(host("D/DATA/FILE.TXT"), "x");
    // A folder with the reserved name DIRINFO.SYS must not be listed, and neither must the plain
    // file FILE.TXT.
    fs::create_directories(host("D/DATA/DIRINFO.SYS"));
    write_file(host("D/DATA/DATAINFO.SYS"),
               header("AFCD", 3) + field("GONE", 13) + field("KEEP", 13) + field("ZORVELT", 13));

    EXPECT_EQ(sync_folders(kMainUnit), 0);
    // NEW is appended, then moves into GONE's place as the last record.
    EXPECT_EQ(read_file(host("D/DATA/DATAINFO.SYS")),
              header("AFCD", 3) + field("NEW", 13) + field("KEEP", 13) + field("ZORVELT", 13));
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(StoreTest, RemoveRecordsSaysWhenANameWasNotFound) {
    const fs::path folder = make_folder("D", "MAIL");
    write_file(folder / "DIRINFO.SYS", dirinfo({"A", "B", "C"}));
    platform::FileHandle file = 0;
    std::uint32_t count = 0;
    ASSERT_EQ(open_info_file("D:\\DATA\\MAIL", &file, &count), 0);
    const std::string gone = field("A", 13) + field("NOPE", 13);
    // Names are passed as packed 13-byte fields, two of them here. The answer is 3 because NOPE is
    // not in the list, yet A is still removed.
    EXPECT_EQ(remove_records(file, count, 2, gone.data(), SyncMode::Documents), 3);
    close_guarded(file);
    // C, the last record, took A's place, so the name that was not found did not hold up the other
    // removal.
    EXPECT_EQ(read_file(folder / "DIRINFO.SYS"), dirinfo({"C", "B"}));
}

} // namespace
} // namespace docstore_test
