// Byte streams and video calls through the INT 10h handler, against the
// rows of the line buffer, the cursor and what was drawn.

#include "core/process.h"
#include "recording_gate.h"
#include "runner/console_emulation.h"
#include "shell/tool_reset.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Registers;
using runner::console_state;

// One call of the video handler, reduced to the four registers the streams need. A field left out
// is 0, so Step{0x0003} is function 00h with AL 3.
struct Step {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
};

using Steps = std::vector<Step>;

// Turns each byte into one teletype call, with 0Eh in AH and the byte in AL: 'A' becomes AX 0E41h.
// CR and LF go the same way, so the handler has to act on them itself.
Steps text(std::string_view bytes) {
    Steps steps;
    for (char c : bytes) {
        // The cast to std::uint8_t keeps a byte of 80h or more from being sign-extended where char
        // is signed. Without it 82h would widen to FF82h and overwrite the 0Eh in AH.
        steps.push_back(
            {static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c)), 0x0007});
    }
    return steps;
}

// Function 02h takes the row in DH and the column in DL, so at(3, 78) gives DX 034Eh. Values past
// the screen are passed on as they are, which the clamping case relies on.
Step at(std::uint8_t row, std::uint8_t column) {
    return {0x0200, 0, 0, static_cast<std::uint16_t>(row << 8 | column)};
}

// Packs a window scroll: function and row count in AX, top left corner in CX, bottom right corner
// in DX, both corners inclusive. scroll(0x06, 2, 5, 2, 10, 5) gives AX 0602h, CX 0502h and DX
// 0A05h.
Step scroll(std::uint8_t function, std::uint8_t rows, std::uint8_t top, std::uint8_t left,
            std::uint8_t bottom, std::uint8_t right) {
    return {static_cast<std::uint16_t>(function << 8 | rows), 0x0700,
            static_cast<std::uint16_t>(top << 8 | left),
            static_cast<std::uint16_t>(bottom << 8 | right)};
}

// The left side is taken by value, so a chain of + grows its own copy from left to right and the
// calls run in the order they are written.
Steps operator+(Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Steps operator+(Steps a, const Step& b) {
    a.push_back(b);
    return a;
}
// Needed for streams that begin with a single call, such as at(3, 78) + text("XYZ").
Steps operator+(const Step& a, const Steps& b) {
    return Steps{a} + b;
}

// Ten cells of one character in each of the given rows.
Steps fill_rows(int first, int last) {
    Steps steps;
    for (int r = first; r <= last; ++r) {
        // Rows 0-9 print their digit and later rows a letter: row 10 prints 'A', row 11 'B' and
        // row 24 'O'. Ten cells never reach column 79, so filling causes no wrap or scroll, and
        // the cursor ends at column 10 of the last row.
        steps = steps + at(static_cast<std::uint8_t>(r), 0) +
                text(std::string(10, static_cast<char>(r < 10 ? '0' + r : 'A' + r - 10)));
    }
    return steps;
}

// Cells that were never written or were blanked by a scroll hold byte 0 in the line buffer, not a
// space.
std::string blanks(std::size_t n) {
    return std::string(n, '\0');
}

// One recorded text output, positioned in pixels. Cells are 8 pixels wide and high and row 0
// starts at y 21, so row 1 is at y 29 and column 2 at x 16.
struct Draw {
    int x;
    int y;
    std::string bytes;
    bool operator==(const Draw&) const = default;
};

// The previous handler: records what reached it and answers with registers
// and flags of its own.
std::vector<Registers> g_passed;
// The copy is stored before the registers change, so a test can compare what arrived with what was
// sent. BX and CX stay as they came, while AX, DX and carry get values that show the answer
// travelled back to the caller.
void previous_handler(Registers& regs) {
    g_passed.push_back(regs);
    regs.ax = 0xBEEF;
    regs.dx = 0x1111;
    regs.flags = static_cast<std::uint16_t>(regs.flags | Registers::kCarry);
}

// One stream with the state expected after its last call. The optional members are checked only
// when they hold a value.
struct Case {
    const char* name;
    std::uint16_t collapse_mode;
    Steps steps;
    std::vector<std::pair<int, std::string>> rows; // rows not listed are empty
    int cursor_row;
    int cursor_col;
    // Left out, drawing is not checked. An empty vector is different: it demands that nothing was
    // drawn.
    std::optional<std::vector<Draw>> draws{};
    std::optional<Registers> last_regs{}; // what the last call returned
    std::size_t passed_on = 0;
};

// In the 06h case with AL 2, the window is rows 5-10 and columns 2-5. Row 5 takes the 7s of row 7
// in those four columns and keeps its own 5s around them, giving 5577775555. Rows 9 and 10 have no
// source row left inside the window, so their four cells become 0.
std::vector<Case> cases() {
    // BX and CX carry marker values so that a handler which clears or swaps them is noticed. The
    // expected answer is a copy that differs in AX only.
    Registers mode_asked{};
    mode_asked.ax = 0x0F00;
    mode_asked.bx = 0x1234;
    mode_asked.cx = 0x5678;
    Registers mode_answer = mode_asked;
    mode_answer.ax = 0x4F03;

    Registers write_attr{};
    write_attr.ax = 0x0941;
    write_attr.bx = 0x0007;
    write_attr.cx = 0x0001;
    // The expected answer is the request with just the changes previous_handler makes, so BX and
    // CX must come back as sent.
    Registers write_attr_answer = write_attr;
    write_attr_answer.ax = 0xBEEF;
    write_attr_answer.dx = 0x1111;
    write_attr_answer.flags = Registers::kCarry;

    // A Shift-JIS pair, lead byte 82h and trail byte A0h. It fills two cells but is expected as a
    // single draw.
    const std::string hiragana_a = "\x82\xA0";

    // In the row 24 lead byte case, 82h is stored in column 79 and the wrap scrolls the text up
    // before the trail byte arrives. The pair is therefore drawn at row 23, x 79 * 8 = 632 and y
    // 21 + 23 * 8 = 205, while A0h is stored in row 24, column 0. The K was drawn at y 29, before
    // the scroll moved its row to 0.
    return {
        {"CR LF starts the next row at column 0",
         0,
         text("ABC\r\nDEF"),
         {{0, "ABC"}, {1, "DEF"}},
         1,
         3},
        // The screen shows XBC: nothing erases B and C. In the buffer every
        // stored character ends the row's text, so B's byte is 0.
        {"LF alone only returns to column 0",
         0,
         text("ABC\nX"),
         {{0, std::string("X\0C", 3)}},
         0,
         1,
         std::vector<Draw>{{0, 21, "A"}, {8, 21, "B"}, {16, 21, "C"}, {0, 21, "X"}}},
        {"printing into column 79 wraps to the next row",
         0,
         at(3, 78) + text("XYZ"),
         {{3, blanks(78) + "XY"}, {4, "Z"}},
         4,
         1},
        {"a wrap out of row 24 scrolls the text area up one row",
         0,
         at(0, 0) + text("TOP") + at(1, 0) + text("KEEP") + at(24, 78) + text("XYZ"),
         {{0, "KEEP"}, {23, blanks(78) + "XY"}, {24, "Z"}},
         24,
         1},
        {"a double-byte character is drawn once, whole, at its lead cell",
         0,
         text("A" + hiragana_a + "B"),
         {{0, "A" + hiragana_a + "B"}},
         0,
         4,
         std::vector<Draw>{{0, 21, "A"}, {8, 21, hiragana_a}, {24, 21, "B"}}},
        {"a lead byte in the last cell of row 24 is drawn where it went after the scroll",
         0,
         at(1, 0) + text("K") + at(24, 79) + text(hiragana_a),
         {{0, "K"}, {23, blanks(79) + "\x82"}, {24, "\xA0"}},
         24,
         1,
         std::vector<Draw>{{0, 29, "K"}, {632, 205, hiragana_a}}},
        {"mode 1 folds a progress line into the one above",
         1,
         text("Fa\rFb\r"),
         {{0, "Fb"}},
         1,
         0,
         std::vector<Draw>{{0, 21, "F"}, {8, 21, "a"}, {0, 21, "F"}, {8, 21, "b"}}},
        {"mode 1 folds '=' under 'F' but not 'F' under '='",
         1,
         text("F 10%\r=====\rF 20%\r"),
         {{0, "====="}, {1, "F 20%"}},
         2,
         0},
        {"mode 0 folds nothing", 0, text("F 10%\rF 20%\r"), {{0, "F 10%"}, {1, "F 20%"}}, 2, 0},
        {"mode 2 folds S under S and M under M only",
         2,
         text("Sa\rSb\rMa\rMb\rSc\rFa\rFb\r"),
         {{0, "Sb"}, {1, "Mb"}, {2, "Sc"}, {3, "Fa"}, {4, "Fb"}},
         5,
         0},
        {"0Fh answers 4F03h and leaves the other registers",
         0,
         Steps{{mode_asked.ax, mode_asked.bx, mode_asked.cx, 0}},
         {},
         0,
         0,
         std::nullopt,
         mode_answer},
        {"09h goes to the previous handler untouched and its answer comes back",
         0,
         Steps{{write_attr.ax, write_attr.bx, write_attr.cx, 0}},
         {},
         0,
         0,
         std::vector<Draw>{},
         write_attr_answer,
         1},
        {"06h with AL 2 on rows 5-10 moves rows 7-10 up in the given columns only",
         0,
         fill_rows(4, 11) + scroll(0x06, 2, 5, 2, 10, 5),
         {{4, "4444444444"},
          {5, "5577775555"},
          {6, "6688886666"},
          {7, "7799997777"},
          {8, "88AAAA8888"},
          {9, "99" + blanks(4) + "9999"},
          {10, "AA" + blanks(4) + "AAAA"},
          {11, "BBBBBBBBBB"}},
         11,
         10},
        {"07h moves the rows down and blanks the top",
         0,
         fill_rows(5, 8) + scroll(0x07, 1, 5, 0, 7, 79),
         {{6, "5555555555"}, {7, "6666666666"}, {8, "8888888888"}},
         8,
         10},
        {"a scroll of 0 rows blanks the whole window",
         0,
         fill_rows(5, 6) + scroll(0x06, 0, 5, 1, 6, 2),
         {{5, "5" + blanks(2) + "5555555"}, {6, "6" + blanks(2) + "6666666"}},
         6,
         10},
        {"scroll edges past the text area are taken as its last row and column",
         0,
         fill_rows(20, 24) + scroll(0x06, 1, 20, 0, 200, 250),
         {{20, "LLLLLLLLLL"}, {21, "MMMMMMMMMM"}, {22, "NNNNNNNNNN"}, {23, "OOOOOOOOOO"}},
         24,
         10},
        {"a cursor past the last row and column goes to the last cell",
         0,
         Steps{at(200, 200)} + text("Q"),
         {{23, blanks(79) + "Q"}},
         24,
         0},
        {"00h scrolls 24 times: the last row ends up in row 0, the cursor stays",
         0,
         at(24, 0) + text("LAST") + at(3, 0) + text("MID") + Step{0x0003},
         {{0, "LAST"}},
         3,
         3},
    };
}

class ConsoleStreams : public ::testing::Test {
protected:
    // The reset comes first so that the values set after it stand. g_passed is a global that
    // outlives each test, so it has to be emptied here.
    void SetUp() override {
        shell::reset_tool_state();
        console_state.console_window = 7;
        core::process.main_window = 7;
        console_state.saved_video_vector = &previous_handler;
        g_passed.clear();
    }
    runner_test::RecordingGate gate;
};

TEST_F(ConsoleStreams, Table) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once for the whole test, not per table entry, so each case
        // calls it again to start from a fresh console.
        SetUp();
        // Cleared after SetUp, so only output from the case's own steps is compared.
        gate.clear();
        console_state.collapse_mode = c.collapse_mode;

        Registers last{};
        // The handler changes the registers through its reference, so the input of the last call
        // is kept apart from its result.
        Registers last_in{};
        for (const Step& s : c.steps) {
            Registers regs{};
            regs.ax = s.ax;
            regs.bx = s.bx;
            regs.cx = s.cx;
            regs.dx = s.dx;
            last_in = regs;
            runner::video_interrupt_handler(regs);
            last = regs;
        }

        for (int r = 0; r < runner::kConsoleRows; ++r) {
            std::string expected;
            for (const auto& [row, bytes] : c.rows) {
                if (row == r) {
                    expected = bytes;
                }
            }
            // Pads the expected text with zeros to the full row, so a stray byte behind the text
            // fails too. A row the case does not list becomes all zeros.
            expected.resize(runner::kConsoleRowBytes, '\0');
            const auto* row_bytes = reinterpret_cast<const char*>(console_state.line_buffer[r]);
            // The explicit length matters: rows can hold zeros between characters, and a plain C
            // string would end at the first one.
            EXPECT_EQ(std::string(row_bytes, runner::kConsoleRowBytes), expected) << "row " << r;
        }
        // The cursor is kept in pixels, and only y carries the offset of the text area. With the
        // top at 21, y 45 is row (45 - 21) / 8 = 3.
        EXPECT_EQ((console_state.cursor_y - runner::kConsoleTop) / runner::kCellSize, c.cursor_row);
        EXPECT_EQ(console_state.cursor_x / runner::kCellSize, c.cursor_col);

        if (c.draws) {
            std::vector<Draw> drawn;
            for (const auto& d : gate.draws()) {
                drawn.push_back({d.x, d.y, d.text});
            }
            EXPECT_EQ(drawn, *c.draws);
        }
        if (c.last_regs) {
            EXPECT_EQ(last.ax, c.last_regs->ax);
            EXPECT_EQ(last.bx, c.last_regs->bx);
            EXPECT_EQ(last.cx, c.last_regs->cx);
            EXPECT_EQ(last.dx, c.last_regs->dx);
            EXPECT_EQ(last.flags, c.last_regs->flags);
        }
        // A fatal check, because back() below needs at least one recorded call. A wrong count also
        // ends the table, so later cases do not run.
        ASSERT_EQ(g_passed.size(), c.passed_on);
        if (c.passed_on > 0) {
            EXPECT_EQ(g_passed.back().ax, last_in.ax);
            EXPECT_EQ(g_passed.back().bx, last_in.bx);
            EXPECT_EQ(g_passed.back().cx, last_in.cx);
        }
    }
}

// Covers functions 00h, 02h, 06h, 07h and 0Eh with a different value in each register, so an
// exchange shows up as well as a loss. The zero flag is set beforehand to prove that flags
// survive.
TEST_F(ConsoleStreams, EmulatedCallsLeaveTheCallersRegisters) {
    for (const int ax : {0x0000, 0x0200, 0x0601, 0x0701, 0x0E41}) {
        SCOPED_TRACE(ax);
        Registers regs{};
        regs.ax = static_cast<std::uint16_t>(ax);
        regs.bx = 0x0102;
        regs.cx = 0x0304;
        regs.dx = 0x0506;
        regs.si = 0x0708;
        regs.flags = Registers::kZero;
        Registers before = regs;
        runner::video_interrupt_handler(regs);
        EXPECT_EQ(regs.ax, before.ax);
        EXPECT_EQ(regs.bx, before.bx);
        EXPECT_EQ(regs.cx, before.cx);
        EXPECT_EQ(regs.dx, before.dx);
        EXPECT_EQ(regs.si, before.si);
        EXPECT_EQ(regs.flags, before.flags);
    }
    // These functions are handled completely by the emulation; none may also reach the previous
    // handler.
    EXPECT_TRUE(g_passed.empty());
}

// With console_busy set, the 'A' must leave no trace: no byte in the buffer, no cursor movement
// and no draw.
TEST_F(ConsoleStreams, CharacterDuringAnotherIsDropped) {
    console_state.console_busy = 1;
    Registers regs{};
    regs.ax = 0x0E41;
    runner::video_interrupt_handler(regs);
    EXPECT_EQ(console_state.line_buffer[0][0], 0);
    EXPECT_EQ(console_state.cursor_x, 0);
    EXPECT_TRUE(gate.draws().empty());
}

} // namespace
