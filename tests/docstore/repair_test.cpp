// Repairing a folder whose lists cannot be read: the damaged file is kept
// byte for byte under a reserved name, the document list is rebuilt from
// the files and their titles, the address list from its records whose names
// are whole, and no file is deleted, then or by a later synchronisation
// while the kept address list is there.

#include "docstore/repair.h"
#include "docstore/sync.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace docstore_test {
namespace {

using namespace docstore;

TEST_F(StoreTest, ListsThatCannotBeReadAreKeptAndRebuilt) {
    const std::string note = doc_record("NOTE.TXT", "(NOTE.TXT)");
    const std::string letter = doc_record("LETTER.UST", "Dear");
    const std::string la = address_record("NOTE.TXT", "NOTE.ADR");
    const std::string lb = address_record("LETTER.UST", "L.ADR");
    struct Row {
        const char* what;
        std::string documents; // empty: no such file
        std::string addresses;
        const char* documents_kept; // the damaged list's new name; "": none
        const char* addresses_kept;
        std::string addresses_after;
    };
    const Row rows[] = {
        {"garbage for a document list", "garbage, not a list", header("AFCR", 1) + la,
         "DIRINFO.001", "", header("AFCR", 1) + la},
        {"a document list of another kind", header("AFCD", 1) + field("MAIL", 13),
         header("AFCR", 1) + la, "DIRINFO.001", "", header("AFCR", 1) + la},
        {"an address list with a wrong magic", header("AFCH", 2) + note + letter,
         header("XXXX", 2) + la + lb, "", "ADRINFO.001", header("AFCR", 2) + la + lb},
        {"an address list cut in a name", header("AFCH", 2) + note + letter,
         header("AFCR", 2) + la + lb.substr(0, 17), "", "ADRINFO.001", header("AFCR", 1) + la},
        {"an address record of garbage among whole ones", header("AFCH", 2) + note + letter,
         "NOPE" + u32le(3) + la + std::string(26, '\x7F') + lb, "", "ADRINFO.001",
         header("AFCR", 2) + la + lb},
        {"both lists", "????????", "!!!!!!!!!!!", "DIRINFO.001", "ADRINFO.001", header("AFCR", 0)},
        {"lists that can be read", header("AFCH", 1) + note, header("AFCR", 1) + la, "", "",
         header("AFCR", 1) + la},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path mail = make_folder("D", "MAIL", {"NOTE.TXT", "NOTE.ADR", "L.ADR", "Z.ADR"});
        write_file(mail / "LETTER.UST", std::string(12, ' ') + "Dear" + std::string(30, '\0'));
        write_file(mail / "DIRINFO.SYS", row.documents);
        write_file(mail / "ADRINFO.SYS", row.addresses);
        RepairOutcome outcome;
        ASSERT_EQ(repair_folder_lists("D:\\DATA\\MAIL", outcome), 0);
        EXPECT_STREQ(outcome.documents_kept_as, row.documents_kept);
        EXPECT_STREQ(outcome.addresses_kept_as, row.addresses_kept);
        if (row.documents_kept[0] != '\0') {
            EXPECT_EQ(read_file(mail / row.documents_kept), row.documents);
        }
        if (row.addresses_kept[0] != '\0') {
            EXPECT_EQ(read_file(mail / row.addresses_kept), row.addresses);
        }
        const std::vector<std::string> names = record_names(read_file(mail / "DIRINFO.SYS"));
        ASSERT_EQ(names.size(), 2U);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(record_field(read_file(mail / "DIRINFO.SYS"), i, 0, 75),
                      names[i] == "NOTE.TXT" ? note : letter);
        }
        EXPECT_EQ(read_file(mail / "ADRINFO.SYS"), row.addresses_after);
        // Nothing is deleted by the repair, nor by a synchronisation while a
        // kept address list is there.
        ASSERT_EQ(sync_documents("D:\\DATA\\MAIL"), 0);
        for (const char* file : {"NOTE.ADR", "L.ADR", "Z.ADR"}) {
            EXPECT_EQ(fs::exists(mail / file),
                      row.addresses_kept[0] != '\0' || std::string(file) == "NOTE.ADR")
                << file;
        }
        EXPECT_EQ(record_names(read_file(mail / "DIRINFO.SYS")).size(), 2U)
            << "a kept list is no document";
        EXPECT_EQ(dos().open_file_count(), 0U);
        fs::remove_all(mail);
    }
}

TEST_F(StoreTest, AKeptListIsNeverOverwritten) {
    const fs::path mail = make_folder("D", "MAIL", {"NOTE.TXT"});
    write_file(mail / "DIRINFO.001", "the first damaged list");
    write_file(mail / "DIRINFO.SYS", "the second");
    RepairOutcome outcome;
    ASSERT_EQ(repair_folder_lists("D:\\DATA\\MAIL", outcome), 0);
    EXPECT_STREQ(outcome.documents_kept_as, "DIRINFO.002");
    EXPECT_EQ(read_file(mail / "DIRINFO.001"), "the first damaged list");
    EXPECT_EQ(read_file(mail / "DIRINFO.002"), "the second");
    EXPECT_EQ(record_names(read_file(mail / "DIRINFO.SYS")), std::vector<std::string>{"NOTE.TXT"});
}

} // namespace
} // namespace docstore_test
