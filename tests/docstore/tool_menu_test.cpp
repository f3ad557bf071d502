// The tool-menu file D:\SYS\FIL_TOOL.SYS.

#include "docstore/tool_menu.h"
#include "store_fixture.h"
#include "watching_dos.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace docstore_test {
namespace {

using namespace docstore;

// Checks finding, adding and removing entries of the tool-menu file, a 2-byte little-endian count
// followed by 127-byte entries, where module path and kind together identify an entry. Most tests
// write an image with write_entries, call the store's operations and compare the file with an
// expected image. ToolMenuFaults repeats one change with a DOS call failing at each position in
// turn, until a run in which nothing fails. While it does so a watching DOS stands in for the
// fixture's own, which has to be put back before the results are checked.
constexpr const char* kModule = "D:\\DATA\\ZORVELT\\ZORVELT.EXE";

// The tool name "N" and label "L" match the defaults of tool_entry, so an entry made here and an
// image made there agree byte for byte. The copies are unbounded: title and module must fit their
// fields together with the closing NUL.
ToolMenuEntry entry_of(std::uint16_t kind, const char* module, const char* title = "T") {
    ToolMenuEntry e;
    e.kind = kind;
    std::strcpy(e.title, title);
    std::strcpy(e.tool_name, "N");
    std::strcpy(e.module_path, module);
    std::strcpy(e.label, "L");
    return e;
}

class ToolMenuTest : public StoreTest {
protected:
    fs::path file() const { return host("D/SYS/FIL_TOOL.SYS"); }
    // The count is given apart from the entries so that a test can make the two disagree, as with
    // 900 over five entries.
    void write_entries(std::uint16_t count, const std::vector<std::string>& entries) {
        std::string bytes = u16le(count);
        for (const std::string& e : entries) {
            bytes += e;
        }
        write_file(file(), bytes);
    }
};

TEST_F(ToolMenuTest, TheFirstRegistrationMakesA129ByteFile) {
    const ToolMenuEntry e = entry_of(1, kModule, "Freeze");
    EXPECT_EQ(add_tool_entry(&e), 0);
    // A 2-byte count and one 127-byte entry make the 129 bytes.
    EXPECT_EQ(read_file(file()), u16le(1) + tool_entry(1, kModule, "Freeze"));
    EXPECT_EQ(find_tool_entry(kModule, 1), 0);
    // The same module under another kind is a different entry, so it is not found.
    EXPECT_EQ(find_tool_entry(kModule, 2), store_code::kMissing);
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(ToolMenuTest, TheSameModuleAndKindIsReplacedInAnyLetterCase) {
    write_entries(2, {tool_entry(1, kModule, "Old"), tool_entry(2, kModule, "Melt")});
    const ToolMenuEntry e = entry_of(1, "d:\\data\\zorvelt\\zorvelt.exe", "New");
    EXPECT_EQ(add_tool_entry(&e), 0);
    // The entry is replaced where it stands, with the path spelled as the new entry has it. The
    // count stays 2 and the same module's entry of kind 2 is untouched.
    EXPECT_EQ(read_file(file()), u16le(2) + tool_entry(1, "d:\\data\\zorvelt\\zorvelt.exe", "New") +
                                     tool_entry(2, kModule, "Melt"));
}

TEST_F(ToolMenuTest, FiveEntriesAreTheLimit) {
    std::vector<std::string> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back(tool_entry(1, "M" + std::to_string(i)));
    }
    write_entries(5, five);
    const std::string before = read_file(file());
    const ToolMenuEntry sixth = entry_of(1, kModule);
    EXPECT_EQ(add_tool_entry(&sixth), store_code::kToolMenuFull);
    EXPECT_EQ(read_file(file()), before);
    // A full file still takes an entry whose module and kind are there already, since the count
    // does not grow. M3 at index 3 is rewritten and its neighbours stay.
    const ToolMenuEntry again = entry_of(1, "M3", "Re");
    EXPECT_EQ(add_tool_entry(&again), 0);
    five[3] = tool_entry(1, "M3", "Re");
    std::string expected = u16le(5);
    for (const std::string& e : five) {
        expected += e;
    }
    EXPECT_EQ(read_file(file()), expected);
}

TEST_F(ToolMenuTest, RemovingMovesTheLaterEntriesUp) {
    write_entries(3, {tool_entry(1, kModule), tool_entry(2, kModule), tool_entry(1, "OTHER")});
    EXPECT_EQ(remove_tool_entry("d:\\DATA\\ZORVELT\\ZORVELT.EXE", 1), 0);
    // The remaining entries keep their order, each moving 127 bytes towards the start; the last
    // one does not jump into the gap.
    EXPECT_EQ(read_file(file()), u16le(2) + tool_entry(2, kModule) + tool_entry(1, "OTHER"));
    EXPECT_EQ(remove_tool_entry(kModule, 1), store_code::kMissing);
    EXPECT_EQ(remove_tool_entry(kModule, 2), 0);
    EXPECT_EQ(remove_tool_entry("OTHER", 1), 0);
    // The last removal leaves a file of 2 bytes; the next look-up deletes it.
    EXPECT_EQ(read_file(file()), u16le(0));
    EXPECT_EQ(find_tool_entry(kModule, 1), store_code::kMissing);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(remove_tool_entry(kModule, 1), store_code::kMissing);
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(ToolMenuTest, AFullMainUnitRefusesTheFirstRegistration) {
    dos().fill_drive('D', 0);
    const ToolMenuEntry e = entry_of(1, kModule);
    // The lack of space is answered as kNoSpace and not as a failed write, and no empty file is
    // left for a later look-up to find.
    EXPECT_EQ(add_tool_entry(&e), store_code::kNoSpace);
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ToolMenuTest, ACountAboveFiveIsTakenAsFive) {
    std::vector<std::string> entries;
    for (int i = 0; i < 5; ++i) {
        entries.push_back(tool_entry(1, "M" + std::to_string(i)));
    }
    // Five whole entries stand behind a count of 900. This is not answered as a read failure,
    // unlike a count of 3 with an entry cut short: the fifth entry, M4, can still be found.
    write_entries(900, entries);
    EXPECT_EQ(find_tool_entry("M4", 1), 0);
    EXPECT_EQ(remove_tool_entry("M0", 1), 0);
    // Removing M0 leaves four entries, 2 + 4 * 127 = 510 bytes.
    EXPECT_EQ(read_file(file()).size(), 2U + 4 * 127);
}

// A file holding fewer entries than it counts cannot be read: every
// operation answers 9 and the file stays byte for byte, whichever entry is
// cut and wherever.
TEST_F(ToolMenuTest, AFileCutShortIsReadByNoOperation) {
    const std::string whole =
        u16le(3) + tool_entry(1, "OTHER") + tool_entry(2, "OTHER") + tool_entry(1, kModule);
    const ToolMenuEntry ours = entry_of(2, kModule);
    // The count's second byte gone, then the last entry cut at every length.
    std::vector<std::size_t> cuts = {1};
    // The whole file is 2 + 3 * 127 = 383 bytes. The cuts run from 256, where the third entry is
    // missing altogether, to 382, where only its last byte is.
    for (std::size_t cut = 2 + 2 * 127; cut < whole.size(); ++cut) {
        cuts.push_back(cut);
    }
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        const std::string bytes = whole.substr(0, cut);
        write_file(file(), bytes);
        EXPECT_EQ(find_tool_entry(kModule, 1), store_code::kReadFailed);
        EXPECT_EQ(add_tool_entry(&ours), store_code::kReadFailed);
        // The entry to remove is the first one and is whole at every cut but the very short one.
        // It is refused all the same, since rewriting the file would settle what the damaged part
        // was.
        EXPECT_EQ(remove_tool_entry("OTHER", 1), store_code::kReadFailed);
        EXPECT_EQ(read_file(file()), bytes);
    }
    // With the missing bytes back the same look-up succeeds, so the cut alone caused the refusals.
    write_file(file(), whole);
    EXPECT_EQ(find_tool_entry(kModule, 1), 0);
}

TEST_F(ToolMenuTest, ALongModulePathIsComparedWithinItsField) {
    // The field keeps the first 64 bytes, without NUL; the whole path finds it.
    const std::string path = "D:\\" + std::string(70, 'P') + "\\ZORVELT.EXE";
    write_entries(1, {tool_entry(1, path)});
    EXPECT_EQ(find_tool_entry(path.c_str(), 1), 0);
    // The field's 64th byte is another P, so a path that ends after 63 bytes is a different one.
    // Only a path that fills the field is compared without its end.
    EXPECT_EQ(find_tool_entry(path.substr(0, 63).c_str(), 1), store_code::kMissing);
}

TEST_F(ToolMenuTest, OtherToolsEntriesPastTheFifthAreKept) {
    // A file another program wrote with seven entries: removing one of ours
    // keeps the six that are not.
    std::vector<std::string> entries;
    for (int i = 0; i < 6; ++i) {
        entries.push_back(tool_entry(1, "OTHER" + std::to_string(i)));
    }
    entries.insert(entries.begin() + 2, tool_entry(1, kModule));
    write_entries(7, entries);
    // OTHER5 is the seventh entry, so the search must go by the file's count and not stop at the
    // limit of five.
    EXPECT_EQ(find_tool_entry("OTHER5", 1), 0);
    EXPECT_EQ(remove_tool_entry(kModule, 1), 0);
    // The expected image drops index 2 and lets the four entries behind it move up, including the
    // two that lay past the fifth place.
    entries.erase(entries.begin() + 2);
    std::string expected = u16le(6);
    for (const std::string& e : entries) {
        expected += e;
    }
    EXPECT_EQ(read_file(file()), expected);
    // Full is full: nothing of ours can be added, and nothing changes.
    const ToolMenuEntry e = entry_of(2, kModule);
    EXPECT_EQ(add_tool_entry(&e), store_code::kToolMenuFull);
    EXPECT_EQ(read_file(file()), expected);
}

TEST_F(ToolMenuTest, DoubleByteCharactersOfModulePathsCompareExactly) {
    // ツ is 83 63 and イ is 83 43: the second bytes look like c and C.
    const std::string tsu = sjis(u8"D:\\ツ\\Z.EXE");
    // Folding letter case byte by byte would turn 63 into 43 and make these two paths equal, so
    // the second byte of a double-byte character has to be left out of the folding.
    const std::string i = sjis(u8"D:\\イ\\Z.EXE");
    write_entries(1, {tool_entry(1, tsu)});
    EXPECT_EQ(find_tool_entry(tsu.c_str(), 1), 0);
    // The single-byte letters around the character are still compared without regard to case.
    EXPECT_EQ(find_tool_entry(sjis(u8"d:\\ツ\\z.exe").c_str(), 1), 0);
    EXPECT_EQ(find_tool_entry(i.c_str(), 1), store_code::kMissing);
    EXPECT_EQ(remove_tool_entry(i.c_str(), 1), store_code::kMissing);
    EXPECT_EQ(read_file(file()), u16le(1) + tool_entry(1, tsu));
}

TEST_F(ToolMenuTest, RemovingBothKindsTellsHowManyWereThere) {
    write_entries(2, {tool_entry(1, "OTHER"), tool_entry(1, kModule)});
    const std::uint16_t kinds[] = {1, 2};
    // Starting at 9, a value neither call should give, shows that removed is written both times.
    std::uint16_t removed = 9;
    EXPECT_EQ(remove_tool_entries(kModule, kinds, 2, &removed), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(read_file(file()), u16le(1) + tool_entry(1, "OTHER"));
    // One kind found out of two is a success, as the call before shows; kMissing is answered when
    // none is there, and the number removed is then 0.
    EXPECT_EQ(remove_tool_entries(kModule, kinds, 2, &removed), store_code::kMissing);
    EXPECT_EQ(removed, 0);
}

// Every DOS call of a change of the tool-menu file failing in turn, once
// and from then on: the change is made whole, or the file is byte for byte
// what it was and no work file stays.
class ToolMenuFaults : public ToolMenuTest {
protected:
    // One change of the file with its image before and after. The walk calls run many times,
    // restoring the file to its starting state first, so run must not depend on an earlier call.
    struct Change {
        const char* what;
        std::string before; // empty: no file
        std::function<std::uint16_t()> run;
        std::string after;
    };

    // Makes the nth call of one kind fail, once or from there on, with nth growing by one each
    // turn. The walk ends at the first turn in which nothing failed, because nth has then passed
    // the last such call of the change.
    void walk(const Change& c, terminal::DosCall call, bool repeat) {
        for (std::uint32_t nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(c.what) + ", call " + std::to_string(nth) +
                         (repeat ? " and on" : " once"));
            fs::remove(file());
            if (!c.before.empty()) {
                write_file(file(), c.before);
            }
            // A close that failed for good in an earlier turn keeps its handle.
            const std::size_t open_before = dos().open_file_count();
            WatchingDos watch(dos(), kInjected);
            platform::install_dos(&watch);
            terminal::DosFault fault;
            fault.call = call;
            fault.nth = nth;
            fault.repeat = repeat;
            fault.error = kInjected;
            dos().inject_fault(fault);
            const std::uint16_t result = c.run();
            dos().clear_faults();
            // The watch lives for one turn only, so the machine must be installed again before it
            // goes out of scope. With the faults cleared as well, the checks below meet a DOS that
            // works.
            platform::install_dos(m_dos.get());
            const bool failed = !watch.failures().empty();
            // Success is allowed even when a call failed, provided the change is complete. Any
            // other answer needs a failed call behind it and the old file, or its absence,
            // unchanged.
            if (result == 0) {
                EXPECT_EQ(read_file(file()), c.after);
            } else {
                EXPECT_TRUE(failed) << "answered " << result << " with no call failing";
                EXPECT_EQ(fs::exists(file()), !c.before.empty());
                if (!c.before.empty()) {
                    EXPECT_EQ(read_file(file()), c.before);
                }
            }
            EXPECT_FALSE(fs::exists(host("D/SYS/FIL_TOOL.$$N")));
            // When every close fails from some point on, handles cannot be given back, so the
            // number of open files is not compared. In the other walks it must return to what it
            // was at the start of the turn.
            if (!(repeat && (call == terminal::DosCall::Close || call == terminal::DosCall::Any))) {
                EXPECT_EQ(dos().open_file_count(), open_before);
            }
            if (!failed) {
                return;
            }
            // Stops a change that keeps meeting a failing call, which would otherwise let the loop
            // run on.
            ASSERT_LT(nth, 200U) << "the walk does not end";
        }
    }

    // Failing any call once reaches each step of the change in turn. The second part lets one kind
    // of call fail for good, which also hits the calls made while cleaning up.
    void walk_all(const Change& c) {
        walk(c, terminal::DosCall::Any, false);
        for (terminal::DosCall call :
             {terminal::DosCall::Open, terminal::DosCall::Create, terminal::DosCall::Read,
              terminal::DosCall::Write, terminal::DosCall::Seek, terminal::DosCall::Close,
              terminal::DosCall::SetLength}) {
            walk(c, call, true);
        }
    }

    static constexpr std::uint16_t kInjected = 87;
};

TEST_F(ToolMenuFaults, APairIsAddedWholeOrNotAtAll) {
    // The pair is static so that the lambdas below can use it without capturing it.
    static const ToolMenuEntry pair[] = {entry_of(1, kModule, "Freeze"),
                                         entry_of(2, kModule, "Melt")};
    const std::string ours = tool_entry(1, kModule, "Freeze") + tool_entry(2, kModule, "Melt");
    // The entry of kind 2 is there already and is replaced at index 1, then the one of kind 1 is
    // appended at index 2. Melt therefore comes before Freeze, the reverse of the pair's order,
    // and the count goes from 2 to 3.
    const std::string others = tool_entry(1, "OTHER") + tool_entry(2, kModule, "Old");
    const Change changes[] = {
        {"no file", "", [] { return add_tool_entries(pair, 2); }, u16le(2) + ours},
        {"another tool and our old decompress entry", u16le(2) + others,
         [] { return add_tool_entries(pair, 2); },
         u16le(3) + tool_entry(1, "OTHER") + tool_entry(2, kModule, "Melt") +
             tool_entry(1, kModule, "Freeze")},
    };
    for (const Change& c : changes) {
        walk_all(c);
    }
}

TEST_F(ToolMenuFaults, BothEntriesAreRemovedWholeOrNotAtAll) {
    static const std::uint16_t kinds[] = {1, 2};
    // B moves from index 3 to index 1 when both entries go at once. The number removed is not
    // wanted here, so a null pointer is passed for it.
    const Change c{"ours between two others",
                   u16le(4) + tool_entry(1, "A") + tool_entry(1, kModule) + tool_entry(2, kModule) +
                       tool_entry(2, "B"),
                   [] { return remove_tool_entries(kModule, kinds, 2, nullptr); },
                   u16le(2) + tool_entry(1, "A") + tool_entry(2, "B")};
    walk_all(c);
}

} // namespace
} // namespace docstore_test
