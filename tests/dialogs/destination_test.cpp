// The destination dialog on the terminal: the folders of each medium in
// display order, the remembered folder, switching media, the card's
// troubles, OK, Cancel and Esc, the 500-folder limit and the focus moves.

#include "core/job_state.h"
#include "dialog_fixture.h"
#include "dialogs/destination_dialog.h"
#include "dialogs/dialog_frame.h"
#include "platform/device.h"

#include <cstring>
#include <fstream>

namespace dialogs_test {
namespace {

namespace id = dialogs::destination_id;
using core::job_state;
using Items = std::vector<std::string>;

// The dialog's list holds code page 932 bytes, so expected entries written in UTF-8 pass through
// sjis() before they can be compared with it.
Items items(std::initializer_list<const char8_t*> utf8) {
    Items out;
    for (const char8_t* i : utf8) {
        out.push_back(sjis(i));
    }
    return out;
}

class Destination : public DialogTest {
protected:
    // The main unit also holds the tool's own folder ZORVELT.
    void SetUp() override {
        DialogTest::SetUp();
        // With ZORVELT these five make the six entries that later tests count. They are created in
        // an order unlike the displayed one, so a list left in creation order would fail the first
        // test.
        for (const char8_t* f : {u8"MAIL", u8"ABC", u8"システム", u8"受信BOX", u8"送信BOX"}) {
            make_folder("D", f);
        }
    }
};

// Steps given to then() are queued first and played once open_destination_dialog runs its dialog.
// A view passed to look() is therefore filled during that call and may be read after it returns,
// not before.
TEST_F(Destination, OpensOnTheSourceFolderAndOkWritesItsPath) {
    // The remembered label carries the brackets of a list entry, and the dialog finds the entry to
    // select by it. The job's folder holds the bare path.
    std::strcpy(job_state.main_folder_label, "[ABC]");
    std::strcpy(job_state.job.folder, "D:\\DATA\\ABC");
    terminal::DialogView view;
    then(look(view));
    then(screen("destination-main"));
    then(select(id::kList, u8"[MAIL]"));
    then(click(id::kOk));

    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
    const terminal::ControlView* list = control(view, id::kList);
    ASSERT_NE(list, nullptr);
    // The send and receive boxes lead the list although their names would sort behind システム by byte
    // value; the other folders follow in byte order.
    EXPECT_EQ(list->items, items({u8"[送信BOX]", u8"[受信BOX]", u8"[ABC]", u8"[MAIL]",
                                  u8"[ZORVELT]", u8"[システム]"}));
    // The view was taken before [MAIL] was selected, so it shows the opening state: [ABC] is the
    // third entry, index 2.
    EXPECT_EQ(list->selected, 2);
    EXPECT_EQ(job_state.open_dialog, dialogs::kind::kDestination);
    EXPECT_STREQ(job_state.job.folder, "D:\\DATA\\MAIL");
    EXPECT_STREQ(job_state.main_folder_label, "[MAIL]");
    EXPECT_EQ(job_state.folder_medium, core::medium::kMainUnit);
    EXPECT_EQ(job_state.job_cancelled, 0);
}

TEST_F(Destination, TextsFollowTheOperationAndTheMedium) {
    // The card rows open on drive A, which gets a folder here because a card without one brings up
    // a message box instead of a plain switch.
    make_folder("A", u8"REPORTS");
    struct Row {
        std::uint16_t operation;
        std::uint16_t medium;
        const char8_t* heading;
        const char8_t* medium_text;
        const char8_t* caption;
    };
    // The rows cross both operations with both media. The operation (1 compress, 2 decompress)
    // decides the heading, the caption and the verb in the medium line; the medium (4 main unit, 1
    // card) decides the end of that line.
    const Row rows[] = {
        {1, 4, u8"圧縮ツール <<圧縮先指定>>", u8"圧縮先：本体", u8"圧縮先フォルダ："},
        {1, 1, u8"圧縮ツール <<圧縮先指定>>", u8"圧縮先：カード", u8"圧縮先フォルダ："},
        {2, 4, u8"解凍ツール <<解凍先指定>>", u8"解凍先：本体", u8"解凍先フォルダ："},
        {2, 1, u8"解凍ツール <<解凍先指定>>", u8"解凍先：カード", u8"解凍先フォルダ："},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.operation) + "/" + std::to_string(row.medium));
        job_state.linkage.operation = row.operation;
        job_state.folder_medium = row.medium;
        terminal::DialogView view;
        then(look(view));
        then(click(id::kCancel));
        // Leaving by Cancel returns 1 just as OK does; the difference is in job_cancelled. Zero is
        // the result for a dialog that could not do its work.
        EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
        EXPECT_EQ(text_of(view, id::kHeading), sjis(row.heading));
        EXPECT_EQ(text_of(view, id::kMedium), sjis(row.medium_text));
        EXPECT_EQ(text_of(view, id::kCaption), sjis(row.caption));
    }
}

// With no entry matching "[GONE]" the selection falls back to index 0, and OK takes that folder as
// if the user had picked it.
TEST_F(Destination, ARememberedFolderNotListedLeavesTheFirstItemSelected) {
    std::strcpy(job_state.main_folder_label, "[GONE]");
    terminal::DialogView view;
    then(look(view));
    then(click(id::kOk));
    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
    EXPECT_EQ(control(view, id::kList)->selected, 0);
    EXPECT_STREQ(job_state.job.folder, sjis(u8"D:\\DATA\\送信BOX").c_str());
}

// The dialog opens on [ABC] and the user moves to [MAIL] before switching. Finding [MAIL] selected
// on return shows that switching away stores the current choice, not the one the dialog opened
// with.
TEST_F(Destination, SwitchingToTheCardAndBackSelectsTheFolderChosenBefore) {
    make_folder("A", u8"ZETA");
    make_folder("A", u8"REPORTS");
    std::strcpy(job_state.main_folder_label, "[ABC]");
    terminal::DialogView card;
    terminal::DialogView back;
    then(select(id::kList, u8"[MAIL]"));
    then(click(id::kSwitch));
    then(look(card));
    then(screen("destination-card"));
    then(click(id::kSwitch));
    then(look(back));
    then(click(id::kOk));

    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
    // ZETA was created first, so this order comes from sorting.
    EXPECT_EQ(control(card, id::kList)->items, items({u8"[REPORTS]", u8"[ZETA]"}));
    EXPECT_EQ(control(card, id::kList)->selected, 0);
    EXPECT_EQ(text_of(card, id::kMedium), sjis(u8"圧縮先：カード"));
    EXPECT_EQ(text_of(back, id::kList), "[MAIL]");
    EXPECT_EQ(text_of(back, id::kMedium), sjis(u8"圧縮先：本体"));
    // Nothing was picked on the card; leaving its list recorded the entry selected by default.
    EXPECT_STREQ(job_state.card_folder_label, "[REPORTS]");
    EXPECT_STREQ(job_state.job.folder, "D:\\DATA\\MAIL");
}

// The switch is given up as a whole: after the box is answered the list, the medium line and
// folder_medium must all still belong to the main unit, or OK would join one medium's folder to
// the other's path.
TEST_F(Destination, ACardWithoutFoldersKeepsTheMainUnitsList) {
    terminal::DialogView after;
    then(click(id::kSwitch));
    then(box(29, platform::box::kOk));
    then(look(after));
    then(click(id::kCancel));

    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
    EXPECT_EQ(control(after, id::kList)->items.size(), 6U);
    EXPECT_EQ(text_of(after, id::kMedium), sjis(u8"圧縮先：本体"));
    EXPECT_EQ(job_state.folder_medium, core::medium::kMainUnit);
}

// A failed read of the card does not end the dialog. It opens with an empty list, OK there answers
// with box 17 and leaves it open, and the switch still leads to the main unit. The boxes must be
// queued exactly where they appear, the first one before any look at the dialog.
TEST_F(Destination, AnAbsentCardWithTheSourceOnItOpensEmptyAndSwitchesToTheMainUnit) {
    m_dos->set_card_state(terminal::CardState::Absent);
    job_state.folder_medium = core::medium::kCard;
    std::strcpy(job_state.card_folder_label, "[REPORTS]");
    terminal::DialogView empty;
    terminal::DialogView main;
    then(box(3, platform::box::kCancel)); // the card is not ready
    then(look(empty));
    then(screen("destination-no-card"));
    then(click(id::kOk));
    then(box(17, platform::box::kOk)); // no folder chosen
    then(click(id::kSwitch));
    then(look(main));
    then(click(id::kOk));

    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
    EXPECT_TRUE(control(empty, id::kList)->items.empty());
    EXPECT_EQ(text_of(empty, id::kMedium), sjis(u8"圧縮先：カード"));
    EXPECT_EQ(text_of(empty, id::kHeading), sjis(u8"圧縮ツール <<圧縮先指定>>"));
    EXPECT_EQ(control(main, id::kList)->items.size(), 6U);
    EXPECT_EQ(text_of(main, id::kMedium), sjis(u8"圧縮先：本体"));
    EXPECT_EQ(job_state.folder_medium, core::medium::kMainUnit);
    EXPECT_STREQ(job_state.job.folder, sjis(u8"D:\\DATA\\送信BOX").c_str());
}

// On the card the path starts at A:\DATA, and the choice goes to card_folder_label, which is kept
// apart from the main unit's label.
TEST_F(Destination, OkOnACardFolderGivesItsPathWithoutTrailingBackslash) {
    make_folder("A", u8"REPORTS");
    make_folder("A", u8"OTHER");
    job_state.folder_medium = core::medium::kCard;
    job_state.linkage.operation = core::operation::kDecompress;
    then(select(id::kList, u8"[REPORTS]"));
    then(click(id::kOk));
    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
    EXPECT_STREQ(job_state.job.folder, "A:\\DATA\\REPORTS");
    EXPECT_EQ(job_state.folder_medium, core::medium::kCard);
    EXPECT_STREQ(job_state.card_folder_label, "[REPORTS]");
    EXPECT_EQ(job_state.job_cancelled, 0);
}

TEST_F(Destination, AFolderNameWithABracketAsSecondByteIsKeptWhole) {
    // 0x5D (']') as the second byte of a double-byte character: "望".
    const std::string name = sjis(u8"望A");
    // Guards the premise of the test. The entry "[望A]" is the bytes 5B 96 5D 41 5D: a search for
    // the first 0x5D would stop at index 2, inside the character, while the closing bracket is at
    // index 4.
    ASSERT_EQ(static_cast<unsigned char>(name[1]), 0x5D);
    make_folder("A", u8"望A");
    job_state.folder_medium = core::medium::kCard;
    then(click(id::kOk));
    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
    EXPECT_EQ(std::string(job_state.job.folder), "A:\\DATA\\" + name);
}

TEST_F(Destination, EscAndCancelStopTheJobAndKeepTheFolder) {
    for (const bool by_key : {true, false}) {
        SCOPED_TRACE(by_key ? "Esc" : "Cancel");
        // The previous pass left this at 1, so without the reset the second pass would prove
        // nothing.
        job_state.job_cancelled = 0;
        std::strcpy(job_state.job.folder, "D:\\DATA\\MAIL");
        // Another folder is selected before leaving, so the unchanged path below shows that a
        // selection reaches the job's folder through OK and not by itself.
        then(select(id::kList, u8"[ABC]"));
        then(by_key ? key(0x1B) : click(id::kCancel));
        EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
        EXPECT_EQ(job_state.job_cancelled, 1);
        EXPECT_STREQ(job_state.job.folder, "D:\\DATA\\MAIL");
        EXPECT_EQ(job_state.folder_medium, core::medium::kMainUnit);
    }
}

TEST_F(Destination, AMediumWithMoreThan500FoldersShowsTheFirst500OfTheListing) {
    // The folder list names 520 folders, F519 first; the store lists the
    // first 500 of them (F519 down to F020), the dialog shows those sorted.
    std::string info = "AFCD";
    const std::uint32_t count = 520;
    // The count follows the four letters as 32 bits, low byte first: 520 is 0x208, stored as 08 02
    // 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        info.push_back(static_cast<char>((count >> shift) & 0xFF));
    }
    // Descending order tells the two possible cuts apart: the first 500 as listed are F519 to
    // F020, whereas cutting after a sort would leave F000 to F499.
    for (int i = 519; i >= 0; --i) {
        // Each record is 13 bytes, room for an 8.3 name and its NUL. The array is zeroed because
        // all of it is appended, padding included.
        char name[13] = {};
        std::snprintf(name, sizeof name, "F%03d", i);
        std::filesystem::create_directories(host("A/DATA") / name);
        info.append(name, sizeof name);
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // dialog reads it.
    std::ofstream(host("A/DATA/DATAINFO.SYS"), std::ios::binary) << info;
    job_state.folder_medium = core::medium::kCard;
    terminal::DialogView view;
    then(look(view));
    then(click(id::kCancel));

    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
    Items expected;
    for (int i = 20; i < 520; ++i) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "[F%03d]", i);
        expected.emplace_back(entry);
    }
    EXPECT_EQ(control(view, id::kList)->items, expected);
}

TEST_F(Destination, AFailedListingOrNoMemoryEndsTheDialogWithZero) {
    // The main unit's folder list cannot be opened at all.
    m_dos->inject_fault({terminal::DosCall::Open, 1, true, 5, -1, 'D'});
    m_dos->inject_fault({terminal::DosCall::Create, 1, true, 5, -1, 'D'});
    then(box(19, platform::box::kOk));
    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 0);
    // Cleared first, so that the next zero comes from the lack of memory and not from the failing
    // drive.
    m_dos->clear_faults();

    m_dos->exhaust_memory(true);
    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 0);
    m_dos->exhaust_memory(false);
    // A failure is not a cancel: the return value alone reports it. Both pointers must be null
    // afterwards, so the dialog keeps no buffer from a failed opening.
    EXPECT_EQ(job_state.job_cancelled, 0);
    EXPECT_EQ(dialogs::destination_dialog.list_storage, nullptr);
    EXPECT_EQ(dialogs::destination_dialog.folder_entries, nullptr);
}

TEST_F(Destination, ArrowsMoveTheFocusAsTabled) {
    // The list has the focus once filled; up and down move through it and,
    // past its first and last item, the focus: down (3) from the last item
    // goes to OK, right (4) and left (2) step through switch, OK, Cancel
    // with wrap-around, up (1) returns to the list and from its first item
    // to OK, and left or right from the list do nothing.
    struct Move {
        std::uint16_t key;
        std::uint16_t then_on;
    };
    // One continuous walk, each key starting where the last one left the focus. End (0x23) and
    // Home (0x24) put the selection on the last or first item so that the following down or up
    // leaves the list. The final step shows that down from a button also returns to the list.
    const Move moves[] = {{0x27, id::kList},   {0x23, id::kList},   {0x28, id::kOk},
                          {0x27, id::kCancel}, {0x27, id::kSwitch}, {0x27, id::kOk},
                          {0x25, id::kSwitch}, {0x25, id::kCancel}, {0x26, id::kList},
                          {0x25, id::kList},   {0x24, id::kList},   {0x26, id::kOk},
                          {0x25, id::kSwitch}, {0x28, id::kList}};
    then(expect_focus(id::kList));
    for (const Move& m : moves) {
        then(key(m.key));
        then(expect_focus(m.then_on));
    }
    then(click(id::kCancel));
    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
}

// The keyboard alone: the arrows move through the list (and past its ends
// to the buttons), page up and down, home and end page through it, and
// Return presses OK from the list.
TEST_F(Destination, TheKeysMoveThroughTheListAndReturnPressesOk) {
    // FA to FT bring the list to 26 entries, enough that one page down cannot reach its end.
    for (int i = 0; i < 20; ++i) {
        make_folder("D", (u8"F" + std::u8string(1, static_cast<char8_t>(u8'A' + i))).c_str());
    }
    std::strcpy(job_state.main_folder_label, "[MAIL]");
    struct Case {
        const char* what;
        std::vector<std::uint16_t> keys;
        const char* folder; // where OK left the job's folder
    };
    // Most cases begin with Home (0x24) because OK remembers its folder and the next opening
    // starts there. From the first entry, two downs pass 受信BOX and reach ABC; one up goes back to
    // 受信BOX.
    const Case cases[] = {
        {"down twice from the first", {0x24, 0x28, 0x28}, "D:\\DATA\\ABC"},
        {"down then up", {0x24, 0x28, 0x28, 0x26}, "D:\\DATA\\受信BOX"},
        {"end", {0x23}, "D:\\DATA\\システム"},
        {"page down from the first", {0x24, 0x22}, nullptr},
        {"page down and page up again", {0x24, 0x22, 0x21}, "D:\\DATA\\送信BOX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        terminal::DialogView at_start;
        terminal::DialogView at_end;
        then(look(at_start));
        for (const std::uint16_t k : c.keys) {
            then(key(k));
        }
        then(look(at_end));
        then(expect_focus(id::kList));
        then(key(0x0D));
        EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
        const terminal::ControlView* list = control(at_end, id::kList);
        ASSERT_NE(list, nullptr);
        if (c.folder != nullptr) {
            // The expected path is UTF-8 held in plain char; the cast changes its type for sjis(),
            // not its bytes.
            EXPECT_EQ(std::string(job_state.job.folder),
                      sjis(reinterpret_cast<const char8_t*>(c.folder)));
        } else {
            // A page is more than one row and less than the whole list.
            EXPECT_GT(list->selected, 1);
            // With 26 entries the accepted range is index 2 to 24, which leaves the exact page
            // size open.
            EXPECT_LT(list->selected, static_cast<int>(list->items.size()) - 1);
        }
        EXPECT_EQ(job_state.job_cancelled, 0);
    }
    // Down at the last item goes on to OK, as the focus moves do.
    then(key(0x23));
    then(key(0x28));
    then(expect_focus(id::kOk));
    then(key(0x0D));
    EXPECT_EQ(dialogs::open_destination_dialog(m_main), 1);
    // Moving the focus to OK left the list's selection on its last entry, and that is the folder
    // written.
    EXPECT_EQ(std::string(job_state.job.folder), sjis(u8"D:\\DATA\\システム"));
}

} // namespace
} // namespace dialogs_test
