// Opening, creating and repairing the information files, and the titles
// that UST and MEM documents carry inside them.

#include "docstore/document_registration.h"
#include "docstore/info_files.h"
#include "docstore/listing.h"
#include "docstore/records.h"
#include "docstore/sync.h"
#include "storage/far_memory.h"
#include "store_fixture.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace docstore_test {
namespace {

using namespace docstore;

// Checks the store's openers by their answers and, where a file is involved, by the bytes left on
// disk, because a repair shows only there.
class InfoFileTest : public StoreTest {
protected:
    // Opens the folder's list and closes it again; answers the code.
    std::uint16_t open_and_close(const char* folder, std::uint32_t* count = nullptr) {
        platform::FileHandle file = 0;
        std::uint32_t n = 0;
        const std::uint16_t result = open_info_file(folder, &file, &n);
        if (result == store_code::kOk) {
            std::uint32_t at = 0;
            // Seeking 0 bytes from the current position moves nothing and reports where the file
            // stands; 8 is the header's length, four bytes of magic and four of count.
            EXPECT_EQ(dos().seek(file, 0, platform::seek_origin::kCurrent, at), 0);
            EXPECT_EQ(at, 8U) << "the file is handed out at its first record";
            EXPECT_TRUE(close_guarded(file));
        }
        if (count != nullptr) {
            *count = n;
        }
        // This also runs after a refusal, so an open that fails must have closed the file it was
        // reading.
        EXPECT_EQ(dos().open_file_count(), 0U);
        return result;
    }
};

TEST_F(InfoFileTest, DocumentListsAreCreatedRepairedOrRefused) {
    struct Row {
        const char* what;
        bool present;
        std::string bytes;
        std::uint16_t result;
        std::uint32_t count;
        std::string after;
    };
    const std::string two = doc_record("A.TXT") + doc_record("B.TXT");
    const Row rows[] = {
        {"missing: created empty", false, "", 0, 0, header("AFCH", 0)},
        {"5 bytes: recreated empty", true, "AFCH\x01", 0, 0, header("AFCH", 0)},
        // A list cut short is extended with zero bytes to its count.
        {"count 3 over 2 records and a byte: extended", true, header("AFCH", 3) + two + "x", 0, 3,
         header("AFCH", 3) + two + "x" + std::string(74, '\0')},
        {"more records than counted: cut to the count", true, header("AFCH", 1) + two, 0, 1,
         header("AFCH", 1) + doc_record("A.TXT")},
        {"wrong magic: refused and left alone", true, header("AFCD", 2) + two, 3, 0,
         header("AFCD", 2) + two},
        // The store never writes such a count; what the file holds is taken.
        {"count far above 500: the whole records held", true,
         header("AFCH", 0x7FFFFFFF) + two + "x", 0, 2, header("AFCH", 2) + two},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path info = make_folder("D", "MAIL") / "DIRINFO.SYS";
        fs::remove(info);
        if (row.present) {
            write_file(info, row.bytes);
        }
        std::uint32_t count = 99;
        EXPECT_EQ(open_and_close("D:\\DATA\\MAIL", &count), row.result);
        if (row.result == 0) {
            EXPECT_EQ(count, row.count);
        }
        EXPECT_EQ(read_file(info), row.after);
    }
}

TEST_F(InfoFileTest, AListWhoseLengthCannotBeSetIsKeptAndReported) {
    // Mended: rather than recreated empty, which would lose its records.
    const fs::path info = make_folder("D", "MAIL") / "DIRINFO.SYS";
    // The 7 surplus bytes make the file 165 bytes long where its count calls for 158, so opening
    // it has to set the length.
    const std::string bytes = dirinfo({"A.TXT", "B.TXT"}) + "surplus";
    write_file(info, bytes);
    // The fault makes that call fail. The first open must leave the file as it was, and the
    // second, which the fault no longer touches, must finish the cut.
    terminal::DosFault fault;
    fault.call = terminal::DosCall::SetLength;
    dos().inject_fault(fault);
    EXPECT_EQ(open_and_close("D:\\DATA\\MAIL"), store_code::kReadFailed);
    EXPECT_EQ(read_file(info), bytes);
    EXPECT_EQ(open_and_close("D:\\DATA\\MAIL"), 0);
    EXPECT_EQ(read_file(info), dirinfo({"A.TXT", "B.TXT"}));
}

TEST_F(InfoFileTest, BadFolderPathsGive3Or11) {
    make_folder("D", "MAIL");
    struct Row {
        const char* folder;
        std::uint16_t result;
    };
    // A path that is malformed or names no folder gives 3 while the drive has its DATA folder.
    // Where DATA itself is not there, as on A, which the fixture creates empty, the answer is 11;
    // the empty path gives 11 too.
    const Row rows[] = {{"D:DATA", 3}, {"D:\\DATA\\NOPE", 3}, {"A:\\DATA\\MAIL", 11}, {"", 11}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(open_and_close(row.folder), row.result);
    }
    // Once DATA is gone, the same D:DATA that gave 3 gives 11, so the missing data folder outranks
    // the malformed path.
    fs::remove_all(host("D/DATA"));
    EXPECT_EQ(open_and_close("D:DATA"), 11);
    EXPECT_EQ(open_and_close("d:\\data\\mail"), 11);
}

TEST_F(InfoFileTest, AMissingFolderListIsCreatedAndFilledFromTheDisk) {
    make_folder("D", "ABC");
    make_folder("D", "XYZ");
    make_folder("D", "ZORVELT");
    // A plain file beside the folders must not become a record, so the count stays at 3.
    write_file(host("D/DATA/PLAIN.TXT"), "not a folder");
    std::uint32_t count = 0;
    EXPECT_EQ(open_and_close("D:\\DATA", &count), 0);
    EXPECT_EQ(count, 3U);
    const std::string list = read_file(host("D/DATA/DATAINFO.SYS"));
    // Each folder record is one name field of 13 bytes, which makes 47 bytes in all. The loop
    // below reads at fixed offsets and relies on this size.
    ASSERT_EQ(list.size(), 8U + 3 * 13);
    EXPECT_EQ(list.substr(0, 8), header("AFCD", 3));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 3; ++i) {
        names.push_back(std::string(list.c_str() + 8 + 13 * i));
    }
    // The order in which a directory is read is not fixed, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ABC", "XYZ", "ZORVELT"}));
}

TEST_F(InfoFileTest, AFolderListIsNeverLengthChecked) {
    // The count of 1 accounts for 21 bytes and 8 more follow; a document list would be cut here.
    // ABC has no folder on the disk either, so opening does not compare the names with it.
    const std::string bytes = header("AFCD", 1) + field("ABC", 13) + "trailing";
    write_file(host("D/DATA/DATAINFO.SYS"), bytes);
    std::uint32_t count = 0;
    EXPECT_EQ(open_and_close("D:\\DATA", &count), 0);
    EXPECT_EQ(count, 1U);
    EXPECT_EQ(read_file(host("D/DATA/DATAINFO.SYS")), bytes);
}

TEST_F(InfoFileTest, AddressListsOpenWithTheRecordsHeldAtMost500OrAreCreatedEmpty) {
    const fs::path folder = make_folder("D", "MAIL");
    platform::FileHandle file = 0;
    std::uint16_t count = 0;
    ASSERT_EQ(open_address_info("D:\\DATA\\MAIL", &file, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(close_guarded(file));
    EXPECT_EQ(read_file(folder / "ADRINFO.SYS"), header("AFCR", 0));

    // The limit of 500 does not replace the check against the file: a count of 800 over no records
    // gives 0, not 500.
    write_file(folder / "ADRINFO.SYS", header("AFCR", 800));
    ASSERT_EQ(open_address_info("D:\\DATA\\MAIL", &file, &count), 0);
    EXPECT_EQ(count, 0) << "a count above the records held takes those held";
    EXPECT_TRUE(close_guarded(file));

    // Here 600 records of 26 bytes are really present, so only the limit can bring the count down.
    std::string many = header("AFCR", 600);
    for (int i = 0; i < 600; ++i) {
        many += address_record("D" + std::to_string(i) + ".TXT", "A.ADR");
    }
    write_file(folder / "ADRINFO.SYS", many);
    ASSERT_EQ(open_address_info("D:\\DATA\\MAIL", &file, &count), 0);
    EXPECT_EQ(count, 500);
    EXPECT_TRUE(close_guarded(file));

    // The magic of a document list does not pass in an address list, so the open is refused.
    write_file(folder / "ADRINFO.SYS", header("AFCH", 0));
    EXPECT_EQ(open_address_info("D:\\DATA\\MAIL", &file, &count), 3);
    EXPECT_EQ(open_address_info("D:DATA", &file, &count), 3);
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(InfoFileTest, EmbeddedTitlesOrTheBracketedName) {
    const fs::path folder = make_folder("D", "MAIL", {"NOTE.TXT"});
    // The title of a UST file starts at byte 12 and that of a MEM file at byte 1. The memo's 30
    // bytes have no NUL, so the reader must stop at the field's end and not run into the tail.
    // SHORT.UST ends before byte 12 and has no title to read.
    write_file(folder / "LETTER.UST", std::string(12, 'h') + "Hello there" + std::string(30, '\0'));
    write_file(folder / "MEMO.MEM", "\x01" + std::string(30, 'M') + "tail");
    write_file(folder / "SHORT.UST", "tiny");
    struct Row {
        const char* name;
        std::string title;
    };
    const Row rows[] = {
        {"NOTE.TXT", "(NOTE.TXT)"},    {"LETTER.UST", "Hello there"},
        {"letter.ust", "Hello there"}, {"MEMO.MEM", std::string(30, 'M')},
        {"GONE.MEM", "(GONE.MEM)"},    {"SHORT.UST", "(SHORT.UST)"},
        {"NOEXT", "(NOEXT)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char title[31];
        // The buffer has room for 30 characters and a NUL. Filling it with Z first keeps a missing
        // NUL from being hidden by bytes that happened to be zero.
        std::fill(std::begin(title), std::end(title), 'Z');
        read_embedded_title("D:\\DATA\\MAIL", row.name, title);
        EXPECT_EQ(std::string(title), row.title);
        EXPECT_EQ(dos().open_file_count(), 0U);
    }
}

TEST_F(InfoFileTest, WritingATitleKeepsTheFilesDateAndTime) {
    const fs::path folder = make_folder("D", "MAIL");
    const std::string body(60, '.');
    write_file(folder / "A.UST", body);
    write_file(folder / "B.MEM", body);
    write_file(folder / "C.TXT", body);
    // An old date, which a write today could not leave by chance.
    platform::FileHandle h = 0;
    ASSERT_EQ(dos().open("D:\\DATA\\MAIL\\A.UST", platform::open_mode::kRead, h), 0);
    // DOS packs a date as years since 1980, month and day, here 21, 3 and 4, and a time with the
    // hour from bit 11 up, so 0x6000 is noon.
    ASSERT_EQ(dos().set_file_time(h, 0x6000, (21 << 9) | (3 << 5) | 4), 0);
    ASSERT_EQ(dos().close(h), 0);
    platform::FileStatus before{};
    ASSERT_EQ(dos().status("D:\\DATA\\MAIL\\A.UST", before), 0);
    // Had the date not been taken over, the comparison after the write would prove nothing.
    ASSERT_EQ(before.date, (21 << 9) | (3 << 5) | 4);

    const std::string forty(40, 'T');
    // The folder comes without a drive; unit 0 leads to D. Of the 40 characters 30 fit the field,
    // so bytes 12 to 41 change and the others stay.
    EXPECT_EQ(write_embedded_title(0, "DATA\\MAIL", "A.UST", forty.c_str()), 0);
    std::string expected = body;
    expected.replace(12, 30, std::string(30, 'T')); // first 30 bytes, no NUL
    EXPECT_EQ(read_file(folder / "A.UST"), expected);
    platform::FileStatus after{};
    ASSERT_EQ(dos().status("D:\\DATA\\MAIL\\A.UST", after), 0);
    EXPECT_EQ(after.date, before.date);
    EXPECT_EQ(after.time, before.time);

    EXPECT_EQ(write_embedded_title(0, "DATA\\MAIL", "B.MEM", "Hi"), 0);
    expected = body;
    // A short title is written with its NUL but no padding, so only bytes 1 to 3 change. The
    // length is given because a string built from the literal alone would end before the NUL.
    expected.replace(1, 3, std::string("Hi\0", 3));
    EXPECT_EQ(read_file(folder / "B.MEM"), expected);

    // A type without an embedded title counts as success and leaves the file alone, whereas a
    // missing UST file gives 3.
    EXPECT_EQ(write_embedded_title(0, "DATA\\MAIL", "C.TXT", "Hi"), 0);
    EXPECT_EQ(read_file(folder / "C.TXT"), body);
    EXPECT_EQ(write_embedded_title(0, "DATA\\MAIL", "GONE.UST", "Hi"), 3);
    EXPECT_EQ(dos().open_file_count(), 0U);
}

} // namespace
} // namespace docstore_test

namespace docstore_test {
namespace {

// The store's repairs never lose a record the file holds, and a listing
// never writes at all.
class RepairTest : public StoreTest {
protected:
    // A folder with n files and a DIRINFO.SYS counting and holding their n records.
    fs::path full_folder(int n) {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%04d.TXT", i);
            names.push_back(name);
        }
        const fs::path folder = make_folder("D", "MANY", names);
        // The count agrees with the records even above 500, so the file needs no repair and only
        // the limit is tested.
        write_file(folder / "DIRINFO.SYS", dirinfo(names));
        return folder;
    }
};

TEST_F(RepairTest, AListOf501RecordsIsListedAndRefusedButNeverCut) {
    const fs::path folder = full_folder(501);
    const std::string before = read_file(folder / "DIRINFO.SYS");
    std::uint16_t count = 0;
    DocumentEntry* entries = nullptr;
    // The last argument lets hidden documents in, so the one entry missing from 501 is due to the
    // limit alone.
    ASSERT_EQ(list_documents("D:\\DATA\\MANY", nullptr, &count, &entries, 1), 0);
    EXPECT_EQ(count, 500);
    storage::release_far_block(&entries);
    EXPECT_EQ(read_file(folder / "DIRINFO.SYS"), before) << "a listing wrote";

    // The file really exists, so the refusals below come from the number of records and not from a
    // missing document.
    write_file(folder / "NEW.LZH", "x");
    DocumentRecord record;
    std::strcpy(record.name, "NEW.LZH");
    EXPECT_EQ(add_document("D:\\DATA\\MANY", &record), store_code::kTooManyRecords);
    EXPECT_EQ(sync_documents("D:\\DATA\\MANY"), store_code::kTooManyRecords);
    EXPECT_EQ(read_file(folder / "DIRINFO.SYS"), before) << "a record was dropped";
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(RepairTest, AFolderListCountingMoreThanItHoldsTakesTheRecordsHeld) {
    // The folder list is never length-checked; the store goes on with the
    // two records held, and the next change writes their count.
    make_folder("D", "ABC");
    make_folder("D", "XYZ");
    write_file(host("D/DATA/DATAINFO.SYS"),
               header("AFCD", 5) + field("ABC", 13) + field("XYZ", 13) + "XY");
    std::uint16_t count = 0;
    FolderRecord* names = nullptr;
    ASSERT_EQ(list_folders(kMainUnit, &count, &names), 0);
    EXPECT_EQ(count, 2);
    storage::release_far_block(&names);
    EXPECT_EQ(count_of(read_file(host("D/DATA/DATAINFO.SYS"))), 2U);
}

// The document list A, B, C with C's record cut short at every length: the
// list is extended with zero bytes to its count, so C keeps whatever of its
// record the bytes still hold once its name is there (a name of five bytes
// is whole at five: the zero after it comes with the extension). With the
// name cut, the file is registered again under its bracketed name. The
// synchronisation mends the list, so it deletes no address file, not even
// one nothing names; only an undamaged list lets it do that.
TEST_F(RepairTest, ADocumentListCutInItsLastRecordKeepsWhatItHolds) {
    const std::string a = doc_record("A.TXT", "Aye");
    const std::string b = doc_record("B.TXT", "Bee");
    const std::string c = doc_record("C.TXT", "Cee", "first", "second", 1, 2, 7);
    for (std::size_t cut = 1; cut <= c.size(); ++cut) {
        SCOPED_TRACE(cut);
        const fs::path mail = make_folder("D", "MAIL", {"A.TXT", "B.TXT", "C.TXT", "Z.ADR"});
        write_file(mail / "DIRINFO.SYS", header("AFCH", 3) + a + b + c.substr(0, cut));
        write_file(mail / "ADRINFO.SYS", header("AFCR", 0));
        ASSERT_EQ(sync_documents("D:\\DATA\\MAIL"), 0);
        const std::string kept = c.substr(0, cut) + std::string(c.size() - cut, '\0');
        const std::string again = doc_record("C.TXT", "(C.TXT)");
        EXPECT_EQ(read_file(mail / "DIRINFO.SYS"),
                  header("AFCH", 3) + a + b + (cut >= 5 ? kept : again));
        EXPECT_EQ(fs::exists(mail / "Z.ADR"), cut < c.size());
        EXPECT_EQ(dos().open_file_count(), 0U);
        fs::remove_all(mail);
    }
}

// The address list A→A.ADR, B→B.ADR with B's record cut short at every
// length. While both of B's names are whole (each with its zero) the record
// is completed and kept; a cut name makes the list unreadable, and the
// synchronisation fails with 9 and leaves it as it is. Either way no
// address file is deleted, though Z.ADR is named by nothing.
TEST_F(RepairTest, AnAddressListCutInItsLastRecordKeepsEveryAddressFile) {
    const std::string a = address_record("A.TXT", "A.ADR");
    const std::string b = address_record("B.TXT", "B.ADR");
    for (std::size_t cut = 1; cut < b.size(); ++cut) {
        SCOPED_TRACE(cut);
        const fs::path mail =
            make_folder("D", "MAIL", {"A.TXT", "B.TXT", "A.ADR", "B.ADR", "Z.ADR"});
        write_file(mail / "DIRINFO.SYS", dirinfo({"A.TXT", "B.TXT"}));
        const std::string damaged = header("AFCR", 2) + a + b.substr(0, cut);
        write_file(mail / "ADRINFO.SYS", damaged);
        const bool names_whole = cut >= 13 + 6; // "B.ADR" and its zero
        EXPECT_EQ(sync_documents("D:\\DATA\\MAIL"), names_whole ? 0 : store_code::kReadFailed);
        EXPECT_EQ(read_file(mail / "ADRINFO.SYS"),
                  names_whole ? header("AFCR", 2) + a + b : damaged);
        for (const char* file : {"A.ADR", "B.ADR", "Z.ADR"}) {
            EXPECT_TRUE(fs::exists(mail / file)) << file;
        }
        EXPECT_EQ(dos().open_file_count(), 0U);
        fs::remove_all(mail);
    }
}

// Other damage of the two lists: counts above what they hold by more than a
// record, and bytes past the counted records. The records held are kept,
// and since the lists were mended no address file goes.
TEST_F(RepairTest, OtherDamageKeepsTheRecordsAndTheAddressFiles) {
    struct Row {
        const char* what;
        std::string documents;
        std::string addresses;
        std::string documents_after;
        std::string addresses_after;
    };
    const std::string a = doc_record("A.TXT", "Aye");
    const std::string b = doc_record("B.TXT", "Bee");
    const std::string la = address_record("A.TXT", "A.ADR");
    const std::string lb = address_record("B.TXT", "B.ADR");
    const Row rows[] = {
        {"documents counted 5, two held and a part", header("AFCH", 5) + a + b + "x",
         header("AFCR", 2) + la + lb, header("AFCH", 2) + a + b, header("AFCR", 2) + la + lb},
        {"documents past their count", header("AFCH", 1) + a + b, header("AFCR", 2) + la + lb,
         header("AFCH", 2) + a + doc_record("B.TXT", "(B.TXT)"), header("AFCR", 2) + la + lb},
        {"addresses counted 5, two held", header("AFCH", 2) + a + b, header("AFCR", 5) + la + lb,
         header("AFCH", 2) + a + b, header("AFCR", 2) + la + lb},
        {"addresses past their count", header("AFCH", 2) + a + b, header("AFCR", 1) + la + lb,
         header("AFCH", 2) + a + b, header("AFCR", 1) + la},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path mail =
            make_folder("D", "MAIL", {"A.TXT", "B.TXT", "A.ADR", "B.ADR", "Z.ADR"});
        write_file(mail / "DIRINFO.SYS", row.documents);
        write_file(mail / "ADRINFO.SYS", row.addresses);
        ASSERT_EQ(sync_documents("D:\\DATA\\MAIL"), 0);
        EXPECT_EQ(read_file(mail / "DIRINFO.SYS"), row.documents_after);
        EXPECT_EQ(read_file(mail / "ADRINFO.SYS"), row.addresses_after);
        for (const char* file : {"A.ADR", "B.ADR", "Z.ADR"}) {
            EXPECT_TRUE(fs::exists(mail / file)) << file;
        }
        fs::remove_all(mail);
    }
}

} // namespace
} // namespace docstore_test
