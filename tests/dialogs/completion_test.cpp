// The completion dialog on the terminal: where the archive went, its
// title, name and size with grouped digits; a missing archive; OK as the
// only way out. And the frame every dialog paints.

#include "core/job_state.h"
#include "dialog_fixture.h"
#include "dialogs/completion_dialog.h"
#include "dialogs/dialog_frame.h"
#include "platform/device.h"

#include <cstring>

namespace dialogs_test {
namespace {

namespace id = dialogs::completion_id;
using core::job_state;

using Completion = DialogTest;

// The user's steps are queued with then() before the dialog opens, because open_completion_dialog
// returns only once the dialog has closed. The view is filled while the dialog is up and read
// afterwards.
TEST_F(Completion, ShowsWhereTheArchiveWentAndItsSize) {
    struct Row {
        // 4 is shown as the main unit and 1 as the card.
        std::uint16_t medium;
        const char* folder;
        // The same folder as a path for write_file, which takes the drive as a plain directory
        // name.
        const char* host_folder;
        std::size_t size;
        const char8_t* destination;
        const char8_t* size_text;
    };
    // The first row's archive is empty but present, so it is shown with 0 bytes and not treated as
    // missing. Only the last part of the folder appears in the destination.
    const Row rows[] = {
        {4, "D:\\DATA\\MAIL", "D/DATA/MAIL", 0, u8"[本体]－MAIL", u8"0 ﾊﾞｲﾄ"},
        {1, "A:\\DATA\\REPORTS", "A/DATA/REPORTS", 1048576, u8"[カード]－REPORTS",
         u8"1,048,576 ﾊﾞｲﾄ"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        job_state.folder_medium = row.medium;
        std::strcpy(job_state.job.folder, row.folder);
        std::strcpy(job_state.job.file_name, "ABC.LZH");
        std::strcpy(job_state.job.title, sjis(u8"報告書").c_str());
        write_file(std::string(row.host_folder) + "/ABC.LZH", row.size);
        terminal::DialogView view;
        then(look(view));
        // A separate picture for card and main unit, so the second row is not held against the
        // first one's.
        then(screen(std::string("completion-") + (row.medium == 1 ? "card" : "main")));
        then(click(id::kOk));
        EXPECT_EQ(dialogs::open_completion_dialog(m_main), 1);
        EXPECT_EQ(text_of(view, id::kDestination), sjis(row.destination));
        EXPECT_EQ(text_of(view, id::kTitle), sjis(u8"報告書"));
        EXPECT_EQ(text_of(view, id::kFileName), "ABC.LZH");
        EXPECT_EQ(text_of(view, id::kSize), sjis(row.size_text));
        // The dialog takes the size from the file and stores it in the job; the test never sets
        // it.
        EXPECT_EQ(job_state.job.size, row.size);
        EXPECT_EQ(job_state.open_dialog, dialogs::kind::kCompletion);
    }
}

// No file is written and no step is queued, so the dialog must end by itself with 0. The 77 is a
// marker that a size stored on this path would overwrite.
TEST_F(Completion, AMissingArchiveClosesAtOnceAndKeepsTheSize) {
    std::strcpy(job_state.job.folder, "D:\\DATA\\MAIL");
    std::strcpy(job_state.job.file_name, "GONE.LZH");
    job_state.job.size = 77;
    EXPECT_EQ(dialogs::open_completion_dialog(m_main), 0);
    EXPECT_EQ(job_state.job.size, 77U);
}

TEST_F(Completion, EscDoesNotCloseIt) {
    std::strcpy(job_state.job.folder, "D:\\DATA\\MAIL");
    std::strcpy(job_state.job.file_name, "ABC.LZH");
    // Without this file the dialog would close at once and the keys would prove nothing.
    write_file("D/DATA/MAIL/ABC.LZH", 5);
    terminal::DialogView still;
    then(key(0x1B));
    then(key(0x27)); // a focus move is not answered either
    // Taken after both keys, so a filled view shows that the dialog was still open.
    then(look(still));
    then(click(id::kOk));
    EXPECT_EQ(dialogs::open_completion_dialog(m_main), 1);
    EXPECT_EQ(text_of(still, id::kSize), sjis(u8"5 ﾊﾞｲﾄ"));
}

// The rows sit around the places where a comma appears: 999 has none, 1000 is the first with one,
// and 123456 must not begin with one.
TEST_F(Completion, ByteCountsAreGroupedInThrees) {
    struct Row {
        std::int32_t count;
        const char* text;
    };
    const Row rows[] = {{0, "0"},
                        {999, "999"},
                        {1000, "1,000"},
                        {123456, "123,456"},
                        {1234567, "1,234,567"},
                        {1048576, "1,048,576"},
                        {1234567890, "1,234,567,890"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        char out[128];
        // Removes any zero bytes left in the buffer, so the text ends properly only if the
        // function writes its own NUL.
        std::memset(out, 'x', sizeof out);
        dialogs::format_byte_count(row.count, out, sizeof out);
        EXPECT_STREQ(out, row.text);
    }
}

TEST_F(Completion, TheFrameHasASeparatorForTheDestinationAndFileNameDialogsOnly) {
    platform::Rect r;
    platform::svc::client_rect(m_main, &r);
    const auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    // The order matters, because a line starts where the previous one ended. The first pen goes
    // from the bottom left up and across to the top right; the second goes down the right side and
    // back along the bottom.
    const std::vector<std::string> frame = {
        "select 0x700",
        "select 0xF12",
        "move " + at(r.left + 1, r.bottom - 1),
        "line " + at(r.left + 1, r.top + 1),
        "line " + at(r.right - 1, r.top + 1),
        "select 0x812",
        "line " + at(r.right - 1, r.bottom - 1),
        "line " + at(r.left + 1, r.bottom - 1),
    };
    std::vector<std::string> with_separator = frame;
    with_separator.push_back("select 0x811");
    // The separator lies 23 below the top and stops one unit short of the border lines on both
    // sides.
    with_separator.push_back("move " + at(r.left + 2, r.top + 23));
    with_separator.push_back("line " + at(r.right - 2, r.top + 23));
    for (std::uint16_t kind = 1; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        // The log would otherwise still hold the drawing of the kind before.
        m_gate->clear_log();
        dialogs::paint_dialog_frame(m_main, kind);
        std::vector<std::string> expected = kind <= 2 ? with_separator : frame;
        // The object that was selected before the frame is put back.
        ASSERT_FALSE(m_gate->selected_before().empty());
        // The first object replaced is the one that was selected before painting began, so its
        // selection has to be the last entry.
        char kept[32];
        std::snprintf(kept, sizeof kept, "select 0x%X", m_gate->selected_before().front());
        expected.emplace_back(kept);
        // Compares the whole list, so an extra, missing or reordered drawing call fails as well.
        EXPECT_EQ(m_gate->drawing(), expected);
    }
}

} // namespace
} // namespace dialogs_test
