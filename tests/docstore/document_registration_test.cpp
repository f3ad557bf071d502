// Registering new documents and refreshing the records of existing ones.

#include "docstore/document_registration.h"
#include "store_fixture.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace docstore_test {
namespace {

using namespace docstore;

using Names = std::vector<std::string>;

// The copies are unchecked, so name and title must fit their fields with the closing NUL. Fields
// not set here keep the defaults of DocumentRecord.
DocumentRecord record_of(const char* name, const char* title = "") {
    DocumentRecord r;
    std::strcpy(r.name, name);
    std::strcpy(r.title, title);
    return r;
}

// The names R0.TXT, R1.TXT and so on are all different, so no two records of a list can be taken
// for each other.
Names numbered(std::size_t n) {
    Names names;
    for (std::size_t i = 0; i < n; ++i) {
        names.push_back("R" + std::to_string(i) + ".TXT");
    }
    return names;
}

// Gives each test a folder that the store knows as D:\DATA\MAIL and the test reaches through
// `m_folder`. SetUp writes no document list: a test that needs one writes it to info() first, and
// one that does not can check that none appeared.
class RegistrationTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        m_folder = make_folder("D", "MAIL");
    }
    fs::path info() const { return m_folder / "DIRINFO.SYS"; }
    fs::path m_folder;
};

// The level 9 is stored as 3, so a level too high is brought down to the limit and not masked, as
// 9 & 3 would give 1. The other values go into the record as given.
TEST_F(RegistrationTest, AddingAppendsTheRecordAndRaisesTheCount) {
    write_file(info(), dirinfo({"A.TXT"}));
    DocumentRecord r = record_of("new.lzh", "Archive");
    std::strcpy(r.aux1, "X");
    r.hidden = 1;
    r.level = 9;
    r.mark = 4;
    EXPECT_EQ(add_document("D:\\DATA\\MAIL", &r), 0);
    EXPECT_STREQ(r.name, "NEW.LZH"); // upper-cased in place
    EXPECT_EQ(read_file(info()), header("AFCH", 2) + doc_record("A.TXT") +
                                     doc_record("NEW.LZH", "Archive", "X", "", 1, 3, 4));
    // The list must be closed again when the call returns, also after a refusal, as the tests
    // below check in the same way.
    EXPECT_EQ(dos().open_file_count(), 0U);
}

// The lower-case b.txt has to match B.TXT. In the second call C.TXT is new but A.TXT is not, and
// the whole batch is refused: C.TXT must not have been appended before A.TXT was found.
TEST_F(RegistrationTest, AddingWhatIsRegisteredWritesNothing) {
    const std::string before = dirinfo({"A.TXT", "B.TXT"});
    write_file(info(), before);
    DocumentRecord r = record_of("b.txt");
    EXPECT_EQ(add_document("D:\\DATA\\MAIL", &r), store_code::kExists);
    char first[] = "C.TXT";
    char second[] = "A.TXT";
    DocumentRequest requests[2];
    requests[0].name = first;
    requests[1].name = second;
    EXPECT_EQ(add_documents("D:\\DATA\\MAIL", 2, requests), store_code::kExists);
    EXPECT_EQ(read_file(info()), before);
    EXPECT_EQ(dos().open_file_count(), 0U);
}

// With 499 records there is room for exactly one more: the 500th is taken, the next is refused and
// the count in the file stays at 500.
TEST_F(RegistrationTest, FiveHundredRecordsAreTheLimit) {
    write_file(info(), dirinfo(numbered(499)));
    DocumentRecord r = record_of("ONE.TXT");
    EXPECT_EQ(add_document("D:\\DATA\\MAIL", &r), 0);
    EXPECT_EQ(count_of(read_file(info())), 500U);
    DocumentRecord more = record_of("TWO.TXT");
    EXPECT_EQ(add_document("D:\\DATA\\MAIL", &more), store_code::kTooManyRecords);
    EXPECT_EQ(count_of(read_file(info())), 500U);
}

TEST_F(RegistrationTest, MoreRequestsThanCanEverFitAreRefused) {
    // 65 535 requests on 2 records would wrap a 16-bit sum to 1: refused
    // rather than written past the limit.
    write_file(info(), dirinfo({"A", "B"}));
    std::vector<DocumentRequest> requests(0xFFFF);
    // Sized once and not resized afterwards, because each request keeps a pointer into its
    // element. The longest name, N65534, needs 7 of the 13 bytes.
    std::vector<std::array<char, 13>> names(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        std::snprintf(names[i].data(), 13, "N%u", static_cast<unsigned>(i));
        requests[i].name = names[i].data();
    }
    EXPECT_EQ(add_documents("D:\\DATA\\MAIL", 0xFFFF, requests.data()),
              store_code::kTooManyRecords);
    EXPECT_EQ(read_file(info()), dirinfo({"A", "B"}));
}

TEST_F(RegistrationTest, SpaceIsNeededOnlyForANewCluster) {
    // A list is 8 bytes of header and 75 bytes for each record. With a cluster of 1024 bytes, for
    // example, 1016 / 75 gives 13 records: they end at byte 983, and one more would end at 1058,
    // in a second cluster.
    const std::size_t per_cluster = (std::size_t{m_settings.drive_d.cluster_bytes} - 8) / 75;
    struct Row {
        const char* what;
        std::size_t records;
        std::uint16_t result;
    };
    const Row rows[] = {
        {"fits into the last cluster", 2, 0},
        {"needs a new cluster", per_cluster, store_code::kNoSpace},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string before = dirinfo(numbered(row.records));
        write_file(info(), before);
        // Filled only after the list is in place, so an append can succeed only within the cluster
        // the list already has. The drive is released at the end of the round, before the next
        // list is written.
        dos().fill_drive('D', 0);
        DocumentRecord r = record_of("NEW.TXT");
        EXPECT_EQ(add_document("D:\\DATA\\MAIL", &r), row.result);
        // A refusal for lack of space must leave the count as it was, not raised for a record that
        // was never written.
        EXPECT_EQ(count_of(read_file(info())), row.records + (row.result == 0 ? 1 : 0));
        dos().unfill_drive('D');
    }
}

// No list is written beforehand, so the check that DIRINFO.SYS does not exist shows that a refused
// name did not even create it. Adding and updating must give the same answers.
TEST_F(RegistrationTest, BadNamesAreRefusedBeforeAnythingIsOpened) {
    struct Row {
        const char* name;
        std::uint16_t result;
    };
    const Row rows[] = {
        {"DIRINFO.SYS", store_code::kReservedName},
        {"X.ADR", store_code::kReservedName},
        {"^WORK", store_code::kReservedName},
        // Mended: a name longer than 12 could not be stored with its NUL.
        {"ABCDEFGHI.TXT", store_code::kMissing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A modifiable copy, since a request's name is not const. 16 bytes hold even the longest
        // row, 13 characters and the NUL, so the store sees that name uncut.
        char name[16];
        std::snprintf(name, sizeof name, "%s", row.name);
        DocumentRequest request;
        request.name = name;
        EXPECT_EQ(add_documents("D:\\DATA\\MAIL", 1, &request), row.result);
        EXPECT_EQ(update_documents("D:\\DATA\\MAIL", 1, &request), row.result);
        EXPECT_FALSE(fs::exists(info()));
    }
    EXPECT_EQ(add_document("D:\\DATA\\MAIL", nullptr), store_code::kNoRecord);
}

// A new record has no earlier values to keep. The hidden flag becomes 0, while kKeepByte for the
// mark is stored as it is, as 0xFF. Texts the request does not give come out empty.
TEST_F(RegistrationTest, UpdatingAMissingRecordAppendsIt) {
    write_file(info(), dirinfo({"A.TXT"}));
    char name[] = "new.lzh";
    DocumentRequest request;
    request.name = name;
    request.hidden = kKeepHidden;
    request.level = 0;
    request.mark = kKeepByte;
    EXPECT_EQ(update_documents("D:\\DATA\\MAIL", 1, &request), 0);
    EXPECT_EQ(read_file(info()), header("AFCH", 2) + doc_record("A.TXT") +
                                     doc_record("NEW.LZH", "", "", "", 0, 0, 0xFF));
}

// A.TXT shows that 0 is a value like others and does not mean "keep": hidden, level and mark all
// change, while the title and first extra text stay. B.TXT keeps everything, yet its hidden 5 and
// level 9 come back as 0 and 3: values out of range are corrected when the record is rewritten.
// Its mark 8 is kept.
TEST_F(RegistrationTest, UpdatingChangesOnlyWhatTheRequestGives) {
    write_file(info(), header("AFCH", 2) + doc_record("A.TXT", "Old", "a1", "a2", 1, 2, 7) +
                           doc_record("B.TXT", "Keep", "b1", "b2", 5, 9, 8, 4));
    char a[] = "A.TXT";
    char b[] = "B.TXT";
    DocumentRequest requests[2];
    requests[0].name = a;
    requests[0].aux2 = "new2";
    requests[0].hidden = 0;
    requests[0].level = 1;
    requests[0].mark = 0;
    requests[1].name = b;
    requests[1].hidden = kKeepHidden;
    requests[1].level = kKeepByte;
    requests[1].mark = kKeepByte;
    EXPECT_EQ(update_documents("D:\\DATA\\MAIL", 2, requests), 0);
    EXPECT_EQ(read_file(info()), header("AFCH", 2) +
                                     doc_record("A.TXT", "Old", "a1", "new2", 0, 1, 0) +
                                     doc_record("B.TXT", "Keep", "b1", "b2", 0, 3, 8));
}

// Names are looked up many records at a time: a request finds its record
// in a later read, and the change lands on that record alone.
TEST_F(RegistrationTest, RecordsOfLaterReadsAreFoundAndChangedInPlace) {
    const Names names = numbered(300);
    std::string list = header("AFCH", 300);
    for (const std::string& name : names) {
        list += doc_record(name, "Old", "k");
    }
    write_file(info(), list);
    for (const std::size_t at : {std::size_t{108}, std::size_t{109}, std::size_t{250}}) {
        SCOPED_TRACE(at);
        DocumentRecord r = record_of(names[at].c_str());
        // Adding has to find the record as well, wherever it lies in the list; otherwise it would
        // append a second one of the same name.
        EXPECT_EQ(add_document("D:\\DATA\\MAIL", &r), store_code::kExists);
        char name[13];
        std::strcpy(name, names[at].c_str());
        DocumentRequest request;
        request.name = name;
        request.title = "New";
        request.hidden = kKeepHidden;
        request.level = kKeepByte;
        request.mark = kKeepByte;
        EXPECT_EQ(update_documents("D:\\DATA\\MAIL", 1, &request), 0);
        // Record 108, for example, starts at byte 8 + 108 * 75 = 8108. `list` keeps the changes of
        // earlier rounds, as the file does, and comparing the whole file shows a change to a
        // neighbour too.
        list.replace(8 + at * 75, 75, doc_record(names[at], "New", "k"));
        EXPECT_EQ(read_file(info()), list);
    }
    EXPECT_EQ(dos().open_file_count(), 0U);
}

// The title stands at byte 12 of a UST document, and only its text and the NUL are written: 10
// bytes for this title, with the dots after them unchanged and the length still 50. B.TXT gets the
// new title in its record alone.
TEST_F(RegistrationTest, ANewTitleGoesIntoUstAndMemDocumentsToo) {
    const std::string body(50, '.');
    write_file(m_folder / "A.UST", body);
    write_file(m_folder / "B.TXT", body);
    write_file(info(), header("AFCH", 3) + doc_record("A.UST", "Old") + doc_record("B.TXT", "Old") +
                           doc_record("C.MEM", "Old"));
    char a[] = "A.UST";
    char b[] = "B.TXT";
    DocumentRequest requests[2];
    requests[0].name = a;
    requests[0].title = "New title";
    requests[0].hidden = kKeepHidden;
    requests[0].level = kKeepByte;
    requests[0].mark = kKeepByte;
    // Copied before the name is replaced, so both requests carry the same title and the same keep
    // values.
    requests[1] = requests[0];
    requests[1].name = b;
    EXPECT_EQ(update_documents("D:\\DATA\\MAIL", 2, requests), 0);
    std::string expected = body;
    // The length 10 is given so that the closing NUL becomes part of the expected bytes.
    expected.replace(12, 10, std::string("New title\0", 10));
    EXPECT_EQ(read_file(m_folder / "A.UST"), expected);
    EXPECT_EQ(read_file(m_folder / "B.TXT"), body);
    const std::string list = read_file(info());
    // The title field follows the 13 bytes of the name and is 31 bytes long.
    EXPECT_EQ(record_field(list, 0, 13, 31), field("New title", 31));
    EXPECT_EQ(record_field(list, 1, 13, 31), field("New title", 31));

    // A MEM document whose file is missing: 3, and its record is kept as it was.
    char c[] = "C.MEM";
    DocumentRequest mem = requests[0];
    mem.name = c;
    EXPECT_EQ(update_documents("D:\\DATA\\MAIL", 1, &mem), store_code::kMissing);
    EXPECT_EQ(record_field(read_file(info()), 2, 0, 75), doc_record("C.MEM", "Old"));
    EXPECT_EQ(dos().open_file_count(), 0U);
}

} // namespace
} // namespace docstore_test
