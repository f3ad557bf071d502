// Whether a synchronisation would change anything, judged against the
// synchronisation itself: for each kind of change made to a folder in step,
// the query answers "in step" exactly when the real synchronisation then
// succeeds without changing a byte of the drive, and after a successful
// synchronisation it answers "in step".

#include "docstore/sync.h"
#include "storage/far_memory.h"
#include "store_fixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>

namespace docstore_test {
namespace {

using namespace docstore;

// Every file of the store folder with its bytes (folders with none).
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // Keys are paths relative to the root and the map keeps them sorted, so comparing two
    // snapshots with == shows a file added, removed, renamed or rewritten. Attributes and file
    // times are not in it, so a change in those alone leaves two snapshots equal.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string key = entry.path().lexically_relative(root).string();
        // A folder has no bytes to read, so a fixed marker stands for it; an added or removed
        // empty folder still changes the map.
        out[key] = entry.is_directory() ? std::string("<folder>") : read_file(entry.path());
    }
    return out;
}

// One row of the document table. The test passes address_files to the query and to the
// synchronisation alike, since the right answer can depend on it: an unnamed address file is in
// step under Keep and not under Prune.
struct Change {
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing; whatever they
    // need comes in as the fixture or the folder's host path.
    void (*make)(StoreTest& t, const fs::path& folder);
    AddressFiles address_files;
    bool in_step; // what the query must answer after the change
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Change. Failure messages then show the row's text instead of the raw bytes of the struct.
void PrintTo(const Change& change, std::ostream* os) {
    *os << change.what;
}

// The DOS path of the folder that the test makes with make_folder("D", "MAIL"); rows that set
// attributes spell out the same path.
constexpr const char* kMail = "D:\\DATA\\MAIL";

// The using declarations make dos and put_dos public, because the lambdas in the table are not
// members and have to call them from outside.
class DocumentsInStep : public StoreTest, public ::testing::WithParamInterface<Change> {
public:
    using StoreTest::dos;
    using StoreTest::put_dos;
};

// Each row starts from a synchronised folder holding A.TXT and B.TXT. Rows marked true are changes
// the synchronisation passes over; rows marked false make it write, or make it refuse. A refusal
// counts as not in step even though no byte changes.
const Change kDocumentChanges[] = {
    {"nothing", [](StoreTest&, const fs::path&) {}, AddressFiles::Prune, true},
    {"a file added", [](StoreTest&, const fs::path& f) { write_file(f / "NEW.TXT", "n"); },
     AddressFiles::Prune, false},
    {"a file removed", [](StoreTest&, const fs::path& f) { fs::remove(f / "B.TXT"); },
     AddressFiles::Prune, false},
    {"a file renamed", [](StoreTest&, const fs::path& f) { fs::rename(f / "B.TXT", f / "C.TXT"); },
     AddressFiles::Prune, false},
    {"a file's bytes changed", [](StoreTest&, const fs::path& f) { write_file(f / "B.TXT", "x"); },
     AddressFiles::Prune, true},
    {"a hidden file added",
     [](StoreTest& t, const fs::path&) {
         // The downcast holds because these rows run only under DocumentsInStep, which passes
         // itself as the StoreTest. A hidden file gets no record, so the list still fits the
         // folder.
         static_cast<DocumentsInStep&>(t).put_dos("D:\\DATA\\MAIL\\HID.TXT", "h",
                                                  platform::attribute::kHidden);
     },
     AddressFiles::Prune, true},
    {"a listed file hidden",
     [](StoreTest& t, const fs::path&) {
         // A failed ASSERT inside the lambda leaves only the lambda; the test body goes on with
         // the failure recorded. Once hidden, B.TXT no longer counts as a document, so its record
         // is stale.
         ASSERT_EQ(static_cast<DocumentsInStep&>(t).dos().set_attributes(
                       "D:\\DATA\\MAIL\\B.TXT", platform::attribute::kHidden),
                   0);
     },
     AddressFiles::Prune, false},
    {"a listed file made read-only",
     [](StoreTest& t, const fs::path&) {
         ASSERT_EQ(static_cast<DocumentsInStep&>(t).dos().set_attributes(
                       "D:\\DATA\\MAIL\\B.TXT", platform::attribute::kReadOnly),
                   0);
     },
     AddressFiles::Prune, true},
    {"a subfolder added", [](StoreTest&, const fs::path& f) { fs::create_directory(f / "SUB"); },
     AddressFiles::Prune, true},
    {"a file the DOS does not open by its name",
     [](StoreTest&, const fs::path& f) { write_file(f / "a long name.text", "l"); },
     AddressFiles::Prune, true},
    {"a store's own name added",
     [](StoreTest&, const fs::path& f) { write_file(f / "CONTRL.FIL", "c"); }, AddressFiles::Prune,
     true},
    {"a record in other letters",
     [](StoreTest&, const fs::path& f) {
         // Names are matched without regard to case, and the record keeps its own spelling, so
         // nothing needs to be written.
         write_file(f / "DIRINFO.SYS", dirinfo({"a.txt", "B.TXT"}));
     },
     AddressFiles::Prune, true},
    {"a record's name filling its 13 bytes, the file named by its first 12",
     [](StoreTest&, const fs::path& f) {
         write_file(f / "ABCDEFGH.TXT", "a");
         // "ABCDEFGH.TXTX" takes all 13 bytes and leaves no room for a zero. The rest of the
         // record comes from an empty one with its name field cut off. The first 12 characters,
         // "ABCDEFGH.TXT", name the file just written.
         write_file(f / "DIRINFO.SYS", header("AFCH", 3) + doc_record("A.TXT") +
                                           doc_record("B.TXT") + "ABCDEFGH.TXTX" +
                                           doc_record("").substr(13));
     },
     AddressFiles::Prune, true},
    {"a record twice",
     [](StoreTest&, const fs::path& f) {
         write_file(f / "DIRINFO.SYS", dirinfo({"A.TXT", "B.TXT", "A.TXT"}));
     },
     AddressFiles::Prune, false},
    {"a record without a name",
     [](StoreTest&, const fs::path& f) {
         write_file(f / "DIRINFO.SYS", dirinfo({"A.TXT", "B.TXT", ""}));
     },
     AddressFiles::Prune, false},
    {"bytes past the document list's records",
     [](StoreTest&, const fs::path& f) {
         write_file(f / "DIRINFO.SYS", dirinfo({"A.TXT", "B.TXT"}) + "xx");
     },
     AddressFiles::Prune, false},
    {"the document list cut short",
     [](StoreTest&, const fs::path& f) {
         // The header takes 8 bytes and a record 75, so the list ends 40 bytes into B.TXT's
         // record. The 13-byte name field is whole, but 35 bytes of the record are missing.
         write_file(f / "DIRINFO.SYS", dirinfo({"A.TXT", "B.TXT"}).substr(0, 8 + 75 + 40));
     },
     AddressFiles::Prune, false},
    {"a count larger than the records",
     [](StoreTest&, const fs::path& f) {
         // substr(8) drops the header that counts 2, and a header counting 3 goes before the same
         // two records.
         write_file(f / "DIRINFO.SYS", header("AFCH", 3) + dirinfo({"A.TXT", "B.TXT"}).substr(8));
     },
     AddressFiles::Prune, false},
    {"a document list shorter than its header",
     [](StoreTest&, const fs::path& f) { write_file(f / "DIRINFO.SYS", "AFC"); },
     AddressFiles::Prune, false},
    {"the document list gone", [](StoreTest&, const fs::path& f) { fs::remove(f / "DIRINFO.SYS"); },
     AddressFiles::Prune, false},
    {"a document list of another kind (refused)",
     [](StoreTest&, const fs::path& f) {
         write_file(f / "DIRINFO.SYS", header("AFCD", 2) + dirinfo({"A.TXT", "B.TXT"}).substr(8));
     },
     AddressFiles::Prune, false},
    {"501 records counted and held (refused)",
     [](StoreTest&, const fs::path& f) {
         // The count and the file length agree at 501 records, so it is the limit of 500 that
         // causes the refusal, not damage to the list.
         std::string list = header("AFCH", 501) + doc_record("A.TXT") + doc_record("B.TXT");
         for (int i = 2; i < 501; ++i) {
             list += doc_record("R" + std::to_string(i) + ".TXT");
         }
         write_file(f / "DIRINFO.SYS", list);
     },
     AddressFiles::Prune, false},
    {"a read-only document list (refused)",
     [](StoreTest& t, const fs::path&) {
         ASSERT_EQ(static_cast<DocumentsInStep&>(t).dos().set_attributes(
                       "D:\\DATA\\MAIL\\DIRINFO.SYS", platform::attribute::kReadOnly),
                   0);
     },
     AddressFiles::Prune, false},
    {"an address record of a listed document, its file there",
     [](StoreTest&, const fs::path& f) {
         write_file(f / "A.ADR", "a");
         // The record says a.adr and the file is A.ADR. The answer is true even with pruning on,
         // so letter case does not make the file count as unnamed.
         write_file(f / "ADRINFO.SYS", header("AFCR", 1) + address_record("A.TXT", "a.adr"));
     },
     AddressFiles::Prune, true},
    {"an address record of no listed document",
     [](StoreTest&, const fs::path& f) {
         write_file(f / "ADRINFO.SYS", header("AFCR", 1) + address_record("GONE.TXT", "G.ADR"));
     },
     AddressFiles::Keep, false},
    {"an address record named in other letters than its document",
     [](StoreTest&, const fs::path& f) {
         // Here it is the document's name that differs in case, and that does put the folder out
         // of step, unlike a document record in other letters. Keep rules out pruning as the
         // reason.
         write_file(f / "ADRINFO.SYS", header("AFCR", 1) + address_record("a.txt", "A.ADR"));
     },
     AddressFiles::Keep, false},
    {"bytes past the address list's records",
     [](StoreTest&, const fs::path& f) { write_file(f / "ADRINFO.SYS", header("AFCR", 0) + "x"); },
     AddressFiles::Keep, false},
    {"an address list's last record cut short",
     [](StoreTest&, const fs::path& f) {
         // An address record is two 13-byte names. "A.ADR" and its zero end at byte 19, so a cut
         // at 20 leaves both names whole, yet the record still has to be filled up to 26 bytes.
         write_file(f / "ADRINFO.SYS",
                    header("AFCR", 1) + address_record("A.TXT", "A.ADR").substr(0, 20));
     },
     AddressFiles::Keep, false},
    {"the address list gone", [](StoreTest&, const fs::path& f) { fs::remove(f / "ADRINFO.SYS"); },
     AddressFiles::Keep, false},
    {"an address list of another kind (refused)",
     [](StoreTest&, const fs::path& f) { write_file(f / "ADRINFO.SYS", header("AFCH", 0)); },
     AddressFiles::Keep, false},
    {"an address file no record names, kept",
     [](StoreTest&, const fs::path& f) { write_file(f / "Z.ADR", "z"); }, AddressFiles::Keep, true},
    {"an address file no record names, pruned",
     [](StoreTest&, const fs::path& f) { write_file(f / "Z.ADR", "z"); }, AddressFiles::Prune,
     false},
    {"an address file no record names beside a list a repair kept",
     [](StoreTest&, const fs::path& f) {
         write_file(f / "Z.ADR", "z");
         // With ADRINFO.001 present, Z.ADR is not pruned, so the same file that puts the row above
         // out of step leaves this one in step.
         write_file(f / "ADRINFO.001", "damaged");
     },
     AddressFiles::Prune, true},
    {"a full list and a file more",
     [](StoreTest&, const fs::path& f) {
         std::vector<std::string> names{"A.TXT", "B.TXT"};
         for (int i = 2; i < 501; ++i) {
             char name[16];
             std::snprintf(name, sizeof name, "F%04d.TXT", i);
             write_file(f / name, "");
             // The loop writes F0002 to F0500, which with A.TXT and B.TXT makes 501 files, but
             // only 500 names go into the list. F0500.TXT stays without a record, and a full list
             // has no room for it, so nothing changes.
             if (i < 500) {
                 names.emplace_back(name);
             }
         }
         write_file(f / "DIRINFO.SYS", dirinfo(names));
     },
     AddressFiles::Prune, true},
    {"a full list, a record stale and a file more",
     [](StoreTest&, const fs::path& f) {
         std::vector<std::string> names{"A.TXT", "B.TXT"};
         for (int i = 2; i < 501; ++i) {
             char name[16];
             std::snprintf(name, sizeof name, "F%04d.TXT", i);
             write_file(f / name, "");
             if (i < 500) {
                 names.emplace_back(name);
             }
         }
         // Removing F0007.TXT makes its record stale. Dropping that record frees a place for
         // F0500.TXT, so here the synchronisation does write.
         fs::remove(f / "F0007.TXT");
         write_file(f / "DIRINFO.SYS", dirinfo(names));
     },
     AddressFiles::Prune, false},
};

TEST_P(DocumentsInStep, AnswersWhatTheSynchronisationDoes) {
    const Change& change = GetParam();
    const fs::path folder = make_folder("D", "MAIL", {"A.TXT", "B.TXT"});
    ASSERT_EQ(sync_documents(kMail), 0);
    // Checked before the change, so that a later "not in step" can only come from the row's own
    // change.
    ASSERT_TRUE(documents_in_step(kMail, change.address_files)) << "a folder just synchronised";
    change.make(*this, folder);

    // The query has to come before the synchronisation, which would mend the very state being
    // asked about.
    const bool answered = documents_in_step(kMail, change.address_files);
    const auto before = snapshot(m_store);
    const std::uint16_t result = sync_documents(kMail, nullptr, change.address_files);
    const bool unchanged = snapshot(m_store) == before;
    // Compares the query with what really happened. A refusal that writes nothing has unchanged
    // true but a nonzero result, so the expected answer is false.
    EXPECT_EQ(answered, result == 0 && unchanged)
        << "the synchronisation answered " << result << (unchanged ? ", changing nothing" : "");
    // The table is a second, independent check: it catches the query and the synchronisation going
    // wrong in the same way.
    EXPECT_EQ(answered, change.in_step);
    EXPECT_EQ(dos().open_file_count(), 0U);
    // A refused folder stays as it was, so only a successful run must leave it in step and make a
    // second run write nothing.
    if (result == 0) {
        EXPECT_TRUE(documents_in_step(kMail, change.address_files)) << "after the synchronisation";
        const auto synchronised = snapshot(m_store);
        EXPECT_EQ(sync_documents(kMail, nullptr, change.address_files), 0);
        EXPECT_EQ(snapshot(m_store), synchronised) << "a second synchronisation changes nothing";
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// "a file added" becomes "afileadded". Two rows whose texts differ only in spaces or punctuation
// would collide.
std::string row_name(const ::testing::TestParamInfo<Change>& info) {
    std::string out;
    for (const char* c = info.param.what; *c != '\0'; ++c) {
        // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
            out += *c;
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Changes, DocumentsInStep, ::testing::ValuesIn(kDocumentChanges), row_name);

// The folder counterpart of Change. Its changes need only the host path of DATA, so make takes no
// fixture, and there is no address file choice to pass on.
struct FolderChange {
    const char* what;
    void (*make)(const fs::path& data);
    bool in_step;
};

void PrintTo(const FolderChange& change, std::ostream* os) {
    *os << change.what;
}

class FoldersInStep : public StoreTest, public ::testing::WithParamInterface<FolderChange> {};

// Each row starts from a synchronised DATA holding MAIL and WORK, whose list is an 8-byte header
// and two 13-byte names, 34 bytes in all.
const FolderChange kFolderChanges[] = {
    {"nothing", [](const fs::path&) {}, true},
    {"a folder added", [](const fs::path& d) { fs::create_directory(d / "NEW"); }, false},
    {"a folder removed", [](const fs::path& d) { fs::remove_all(d / "WORK"); }, false},
    {"a folder renamed", [](const fs::path& d) { fs::rename(d / "WORK", d / "PLAY"); }, false},
    {"a file in DATA", [](const fs::path& d) { write_file(d / "LOOSE.TXT", "l"); }, true},
    {"a folder's files changed", [](const fs::path& d) { write_file(d / "WORK" / "N.TXT", "n"); },
     true},
    {"a record in other letters",
     [](const fs::path& d) {
         write_file(d / "DATAINFO.SYS", header("AFCD", 2) + field("mail", 13) + field("WORK", 13));
     },
     true},
    {"a record twice",
     [](const fs::path& d) {
         // The count of 3 matches the three records held, so the repeated MAIL is the only thing
         // to mend.
         write_file(d / "DATAINFO.SYS",
                    header("AFCD", 3) + field("MAIL", 13) + field("WORK", 13) + field("MAIL", 13));
     },
     false},
    {"bytes past the folder list's records",
     [](const fs::path& d) {
         write_file(d / "DATAINFO.SYS",
                    header("AFCD", 2) + field("MAIL", 13) + field("WORK", 13) + "x");
     },
     false},
    {"a count larger than the records",
     [](const fs::path& d) {
         write_file(d / "DATAINFO.SYS", header("AFCD", 3) + field("MAIL", 13) + field("WORK", 13));
     },
     false},
    {"the folder list gone", [](const fs::path& d) { fs::remove(d / "DATAINFO.SYS"); }, false},
    {"a folder list of another kind (refused)",
     [](const fs::path& d) {
         // AFCH marks a document list; a folder list carries AFCD. The records themselves are
         // right, so the refusal rests on the magic alone.
         write_file(d / "DATAINFO.SYS", header("AFCH", 2) + field("MAIL", 13) + field("WORK", 13));
     },
     false},
};

TEST_P(FoldersInStep, AnswersWhatTheSynchronisationDoes) {
    const FolderChange& change = GetParam();
    make_folder("D", "MAIL");
    make_folder("D", "WORK");
    ASSERT_EQ(sync_folders(kMainUnit), 0);
    ASSERT_TRUE(folders_in_step(kMainUnit)) << "a folder list just synchronised";
    change.make(host("D/DATA"));

    // Same order as for documents: ask first, then take the snapshot, then synchronise and
    // compare.
    const bool answered = folders_in_step(kMainUnit);
    const auto before = snapshot(m_store);
    const std::uint16_t result = sync_folders(kMainUnit);
    const bool unchanged = snapshot(m_store) == before;
    EXPECT_EQ(answered, result == 0 && unchanged)
        << "the synchronisation answered " << result << (unchanged ? ", changing nothing" : "");
    EXPECT_EQ(answered, change.in_step);
    EXPECT_EQ(dos().open_file_count(), 0U);
    if (result == 0) {
        EXPECT_TRUE(folders_in_step(kMainUnit)) << "after the synchronisation";
        // In step, it gives out the names the list holds.
        std::uint16_t count = 0;
        FolderRecord* names = nullptr;
        // This form also hands out the count and a block of names, which the caller has to
        // release.
        ASSERT_TRUE(folders_in_step(kMainUnit, &count, &names));
        const std::string list = read_file(host("D/DATA/DATAINFO.SYS"));
        // Ties the count to the file size, such as 34 bytes for two folders, before the loop uses
        // it to step through the list's bytes.
        ASSERT_EQ(list.size(), 8U + 13U * count);
        for (std::uint16_t i = 0; i < count; ++i) {
            // Record i starts at 8 + 13 * i, so the second name is at byte 21. Both sides are read
            // up to their first zero, so padding after a name is not compared.
            EXPECT_EQ(std::string(names[i].name), std::string(list.c_str() + 8 + 13 * i));
        }
        storage::release_far_block(&names);
        EXPECT_EQ(dos().open_file_count(), 0U);
    }
}

// Repeats row_name because the generator's parameter type depends on the row type.
std::string folder_row_name(const ::testing::TestParamInfo<FolderChange>& info) {
    std::string out;
    for (const char* c = info.param.what; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
            out += *c;
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Changes, FoldersInStep, ::testing::ValuesIn(kFolderChanges),
                         folder_row_name);

TEST_F(StoreTest, AFolderWithoutItsListsOrOnNoDriveIsNotInStep) {
    // The folder is made but never synchronised, so it has a document and no DIRINFO.SYS.
    make_folder("D", "MAIL", {"A.TXT"});
    EXPECT_FALSE(documents_in_step("D:\\DATA\\MAIL"));
    EXPECT_FALSE(documents_in_step("D:\\DATA\\NONE"));
    // DATA exists but holds folders, not documents, so it is no document folder to be in step.
    EXPECT_FALSE(documents_in_step("D:\\DATA"));
    EXPECT_FALSE(documents_in_step(nullptr));
    EXPECT_FALSE(folders_in_step(kCard)) << "the card has no DATA folder";
    // Opening an information file creates a missing list; the query must answer without doing so.
    EXPECT_FALSE(fs::exists(host("D/DATA/MAIL/DIRINFO.SYS"))) << "the query writes nothing";
}

} // namespace
} // namespace docstore_test
