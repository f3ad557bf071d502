// The file-name dialog on the terminal: the proposed names, the checks of
// OK and the messages they show, the refusal to replace a file being
// compressed, the overwrite question, back and cancel, and the character
// input requests it makes.

#include "config/tool_table.h"
#include "core/job_state.h"
#include "dialog_fixture.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/file_name_dialog.h"
#include "platform/device.h"

#include <cstring>

namespace dialogs_test {
namespace {

namespace id = dialogs::file_name_id;
using core::job_state;

// Source and destination are different folders that both hold an ABC.LZH, and the file being
// compressed list names one too. A test picks which rule applies just by changing the destination:
// in D:\DATA\OTHER the typed name abc meets an ordinary existing file, in D:\DATA\MAIL it meets a
// listed one.
class FileName : public DialogTest {
protected:
    void SetUp() override {
        // The base goes first: it sets up the store that make_folder writes to and clears the
        // tool's state, so values put into job_state before it would be lost.
        DialogTest::SetUp();
        make_folder("D", u8"MAIL", {"ABC.TXT", "ABC.LZH"});
        make_folder("D", u8"OTHER", {"ABC.LZH"});
        job_state.archiver_kind = core::archiver::kLha;
        std::strcpy(job_state.linkage.source_folder, "D:\\DATA\\MAIL");
        std::strcpy(job_state.job.folder, "D:\\DATA\\OTHER");
        std::strcpy(job_state.job.file_name, "ABC.TXT");
        std::strcpy(job_state.job.title, sjis(u8"報告書").c_str());
        // The list has fixed 13-byte entries, a name padded with zeros: 7 characters plus 6 zeros,
        // twice, fills the 26 bytes exactly. The literal's own terminator is a 27th byte and is
        // not copied.
        std::memcpy(m_files, "ABC.TXT\0\0\0\0\0\0ABC.LZH\0\0\0\0\0\0", sizeof m_files);
        job_state.file_list = m_files;
        job_state.linkage.file_count = 2;
    }
    // A member rather than a local of SetUp, because job_state.file_list keeps pointing at it
    // while the test body runs.
    char m_files[26] = {};
};

// The steps are queued first and run while open_file_name_dialog waits for the user, so the view
// and the base name are captured during the call and checked after it returns. Opening cuts
// ABC.TXT to ABC in job_state itself; OK upper-cases the typed name and appends the extension, so
// new becomes NEW.LZH. No such file is in the destination, so no overwrite question comes up.
TEST_F(FileName, ProposesTheBaseNameAndStoresWhatTheUserTyped) {
    terminal::DialogView view;
    std::string base_while_open;
    then(look(view));
    then([&](terminal::Desk&) {
        base_while_open = job_state.job.file_name;
        return true;
    });
    then(screen("file-name"));
    then(type(id::kBaseName, u8"new"));
    then(type(id::kTitle, u8"新しい文書"));
    then(click(id::kOk));

    EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 1);
    EXPECT_EQ(text_of(view, id::kTitle), sjis(u8"報告書"));
    EXPECT_EQ(text_of(view, id::kBaseName), "ABC");
    EXPECT_EQ(text_of(view, id::kExtension), ".LZH");
    EXPECT_EQ(base_while_open, "ABC");
    EXPECT_STREQ(config::tool_table.archive_ext, "LZH");
    EXPECT_STREQ(job_state.job.file_name, "NEW.LZH");
    EXPECT_EQ(std::string(job_state.job.title), sjis(u8"新しい文書"));
    EXPECT_EQ(job_state.overwrite_existing, 0);
    EXPECT_EQ(job_state.open_dialog, dialogs::kind::kFileName);
}

TEST_F(FileName, TheExtensionComesFromTheToolTableOrTheArchiversDefault) {
    struct Row {
        std::uint16_t kind;
        const char* configured;
        const char* shown;
    };
    // An empty configured extension falls back to the default of the archiver kind; kind 3 has
    // none and shows the bare dot. The last row shows that a configured ARC wins over the default
    // LZH of kind 1.
    const Row rows[] = {
        {1, "", ".LZH"}, {2, "", ".ZIP"}, {4, "", ".UEX"}, {3, "", "."}, {1, "ARC", ".ARC"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        job_state.archiver_kind = row.kind;
        // Set anew for each row, because opening the dialog can write the default into the table:
        // an LZH left by the first row would count as configured in the second.
        std::strcpy(config::tool_table.archive_ext, row.configured);
        terminal::DialogView view;
        then(look(view));
        then(click(id::kCancel));
        EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 1);
        EXPECT_EQ(text_of(view, id::kExtension), row.shown);
    }
}

TEST_F(FileName, RefusedNamesShowTheirMessageAndKeepTheDialogOpen) {
    struct Row {
        const char8_t* title;
        const char8_t* base;
        std::uint16_t message;
        std::uint16_t field;
    };
    // The first row leaves both fields empty and still expects message 6, which fixes the order:
    // the title is checked before the base name. The focus lands on the field that was refused.
    const Row rows[] = {
        {u8"", u8"", 6, id::kTitle},          {u8"T", u8"", 7, id::kBaseName},
        {u8"T", u8"con", 27, id::kBaseName},  {u8"T", u8"com1", 27, id::kBaseName},
        {u8"T", u8"a b", 27, id::kBaseName},  {u8"T", u8"a\\b", 27, id::kBaseName},
        {u8"T", u8"a.b", 27, id::kBaseName},  {u8"T", u8"x|y", 27, id::kBaseName},
        {u8"T", u8"lpt1", 27, id::kBaseName}, {u8"T", u8"CLOCK$", 27, id::kBaseName},
        {u8"T", u8"a\tb", 27, id::kBaseName},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(row.base)));
        job_state.job_cancelled = 0;
        // Opening strips the extension in place and cancelling does not bring it back, so the name
        // has to be restored for the next row.
        std::strcpy(job_state.job.file_name, "ABC.TXT");
        then(type(id::kBaseName, row.base));
        then(type(id::kTitle, row.title));
        then(click(id::kOk));
        then(box(row.message, platform::box::kOk));
        then(expect_focus(row.field));
        then(click(id::kCancel));
        EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 1);
        EXPECT_EQ(job_state.job_cancelled, 1);
        EXPECT_STREQ(job_state.job.file_name, "ABC");
        // The title T was typed but OK was refused, so the stored title must still be the one from
        // SetUp.
        EXPECT_EQ(std::string(job_state.job.title), sjis(u8"報告書"));
    }
}

TEST_F(FileName, ValidNamesRefuseForbiddenCharactersAndDeviceNamesOnly) {
    struct Row {
        const char8_t* name;
        std::uint16_t valid;
    };
    // Device names count only as a whole and in either case: con is refused, conx is not, and LPT
    // stops at 3 while COM4 is still refused. In Shift-JIS the second byte of ソ, 表 and 能 is 0x5C,
    // the backslash, so a check that goes byte by byte without skipping trail bytes would wrongly
    // refuse them.
    const Row rows[] = {
        {u8"ABC", 1},  {u8"conx", 1}, {u8"com5", 1}, {u8"NULL", 1},   {u8"ｱｲｳ", 1},  {u8"ソ", 1},
        {u8"表能", 1}, {u8"con", 0},  {u8"Nul", 0},  {u8"prn", 0},    {u8"AUX", 0},  {u8"COM4", 0},
        {u8"lpt1", 0}, {u8"LPT2", 0}, {u8"Lpt3", 0}, {u8"clock$", 0}, {u8"LPT4", 1}, {u8"CLOCK", 1},
        {u8"\\", 0},   {u8"a*", 0},   {u8"?", 0},    {u8"a/b", 0},    {u8"\"", 0},   {u8"a=b", 0},
        {u8":", 0},    {u8";", 0},    {u8"[a]", 0},  {u8"+", 0},      {u8"<>", 0},   {u8",", 0},
        {u8" a", 0},
    };
    for (const Row& row : rows) {
        const std::string name = sjis(row.name);
        SCOPED_TRACE(name);
        EXPECT_EQ(dialogs::is_valid_file_name(name.c_str()), row.valid);
    }
}

TEST_F(FileName, ReplacingAFileBeingCompressedIsRefusedWithoutAsking) {
    // With the destination equal to the source folder, abc becomes ABC.LZH, which is in the file
    // list. The file also exists on disk, so message 22 must come before question 23 gets its
    // turn.
    std::strcpy(job_state.job.folder, "D:\\DATA\\MAIL");
    then(type(id::kBaseName, u8"abc"));
    then(click(id::kOk));
    then(box(22, platform::box::kOk));
    then(expect_focus(id::kBaseName));
    then(click(id::kBack));
    EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 1);
    EXPECT_EQ(job_state.back_to_destination, 1);
    EXPECT_EQ(job_state.overwrite_existing, 0);
    EXPECT_STREQ(job_state.job.file_name, "ABC");
}

TEST_F(FileName, AnotherExistingFileIsReplacedOnlyAfterYes) {
    then(type(id::kBaseName, u8"abc"));
    then(click(id::kOk));
    then(box(23, platform::box::kNo));
    then(expect_focus(id::kBaseName));
    // Checked from inside a step, since the later Yes sets the flag and would hide a value wrongly
    // set by No.
    then([](terminal::Desk&) {
        EXPECT_EQ(job_state.overwrite_existing, 0);
        return true;
    });
    then(click(id::kOk));
    then(box(23, platform::box::kYes));
    EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 1);
    EXPECT_EQ(job_state.overwrite_existing, 1);
    EXPECT_STREQ(job_state.job.file_name, "ABC.LZH");
    EXPECT_EQ(job_state.job_cancelled, 0);
    EXPECT_EQ(job_state.back_to_destination, 0);
}

TEST_F(FileName, ACardDestinationIsCheckedBeforeTheName) {
    make_folder("A", u8"REPORTS");
    std::strcpy(job_state.job.folder, "A:\\DATA\\REPORTS");
    m_dos->set_card_state(terminal::CardState::Absent);
    then(click(id::kOk));
    then(box(3, platform::box::kCancel));
    then(expect_focus(id::kTitle));
    then([this](terminal::Desk&) {
        m_dos->set_card_state(terminal::CardState::Ok);
        return true;
    });
    // The name was never touched, so the second OK passes with the proposed ABC. REPORTS is empty,
    // and no overwrite question follows.
    then(click(id::kOk));
    EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 1);
    EXPECT_STREQ(job_state.job.file_name, "ABC.LZH");
}

TEST_F(FileName, BackCancelAndEscStoreNothing) {
    struct Row {
        const char* how;
        Step step;
        std::uint16_t back;
        std::uint16_t cancelled;
    };
    const Row rows[] = {{"back", click(id::kBack), 1, 0},
                        {"cancel", click(id::kCancel), 0, 1},
                        {"Esc", key(0x1B), 0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        // Both flags are cleared for each row, so a flag left by the row before cannot pass for
        // this one's result.
        job_state.back_to_destination = 0;
        job_state.job_cancelled = 0;
        std::strcpy(job_state.job.file_name, "ABC.TXT");
        then(type(id::kTitle, u8"別の題"));
        then(row.step);
        EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 1);
        EXPECT_EQ(job_state.back_to_destination, row.back);
        EXPECT_EQ(job_state.job_cancelled, row.cancelled);
        EXPECT_STREQ(job_state.job.file_name, "ABC");
        EXPECT_EQ(std::string(job_state.job.title), sjis(u8"報告書"));
        // Whichever way the dialog ends, it must have let go of the title buffer and switched
        // character input off.
        EXPECT_EQ(dialogs::file_name_dialog.title_field_buffer, nullptr);
        EXPECT_EQ(dialogs::file_name_dialog.character_input_on, 0);
    }
}

// Zero is the result for a dialog that could not open. Back and cancel return 1 and differ by
// their flags, so neither flag may be set here. No steps are lined up.
TEST_F(FileName, WithoutMemoryTheDialogEndsWithZeroAndNoFlag) {
    m_dos->exhaust_memory(true);
    EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 0);
    m_dos->exhaust_memory(false);
    EXPECT_EQ(job_state.job_cancelled, 0);
    EXPECT_EQ(job_state.back_to_destination, 0);
}

TEST_F(FileName, CharacterInputIsSwitchedOnOnceAndSetBackAtTheEnd) {
    then(type(id::kBaseName, u8"x"));
    then(click(id::kCancel));
    EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 1);
    const auto& seen = m_system->input_requests();
    ASSERT_GE(seen.size(), 3U);
    // On: facility, second setting, read the mode; each field sets its mode
    // as it gets the focus; off: the mode read at opening, then the rest.
    std::vector<std::pair<int, int>> got;
    for (const auto& r : seen) {
        got.emplace_back(r.request, r.value);
    }
    // The mode found at opening is taken from the log, not assumed; the test demands that the same
    // value is set back at the end. The title has the focus first and asks for 0x34, then typing
    // in the base name asks for 0x8000. Switching off mirrors switching on in reverse order.
    const auto saved = got[2].second;
    const std::vector<std::pair<int, int>> expected = {{0x60, 1},    {4, 1},         {0x11, saved},
                                                       {0x10, 0x34}, {0x10, 0x8000}, {0x10, saved},
                                                       {4, 0},       {0x60, 0}};
    EXPECT_EQ(got, expected);
}

TEST_F(FileName, FocusLeavesAFieldOnlyWhileTheInputIsFree) {
    // From the title, right (4) goes to the base name and on to OK; left
    // (2) from OK returns to the base name. While busy, moves out of a
    // field are refused, moves among the buttons are not.
    then(expect_focus(id::kTitle));
    then(key(0x27));
    then(expect_focus(id::kBaseName));
    then(key(0x27));
    then(expect_focus(id::kOk));
    then([this](terminal::Desk&) {
        m_system->set_input_busy(true);
        return true;
    });
    // Busy input does not hold the buttons: OK to cancel works, and so does entering the base name
    // from a button. Only the next two keys, left to the title and right to OK, try to leave a
    // field, and the focus stays put.
    then(key(0x26)); // up (1): OK to cancel
    then(expect_focus(id::kCancel));
    then(key(0x25)); // left (2): any button to the base name
    then(expect_focus(id::kBaseName));
    then(key(0x25));
    then(expect_focus(id::kBaseName));
    then(key(0x27));
    then(expect_focus(id::kBaseName));
    then([this](terminal::Desk&) {
        m_system->set_input_busy(false);
        return true;
    });
    // The same key that was refused above now moves to the title, so it was the busy state that
    // held it.
    then(key(0x25));
    then(expect_focus(id::kTitle));
    then(key(0x28)); // down (3) from a field: no move
    then(expect_focus(id::kTitle));
    then(click(id::kCancel));
    EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 1);
}

// Return in a field presses OK, as the dialog's default button.
TEST_F(FileName, ReturnInAFieldPressesOk) {
    // Typing moves the focus to the base name, so Return comes from a field and not from the OK
    // button.
    then(type(id::kBaseName, u8"keys"));
    then(expect_focus(id::kBaseName));
    then(key(0x0D));
    EXPECT_EQ(dialogs::open_file_name_dialog(m_main), 1);
    EXPECT_STREQ(job_state.job.file_name, "KEYS.LZH");
    EXPECT_EQ(job_state.job_cancelled, 0);
    EXPECT_EQ(job_state.back_to_destination, 0);
}

} // namespace
} // namespace dialogs_test
