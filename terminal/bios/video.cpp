/*
 * Keeps one process-wide text screen and changes it from the register values of each INT 10h call.
 * The handler picks the work by AH, and teletype output goes through the cursor logic, which falls
 * back on the window scroll when the cursor leaves the bottom row. The code keeps the cursor
 * inside the grid after each call, so cell accesses at the cursor need no check of their own.
 */
#include "bios/video.h"

#include <algorithm>

namespace terminal {

namespace {

// The cells start as zero bytes, which row_text would not trim; clearing here gives blanks even
// before the handler is installed.
VideoScreen g_screen = [] {
    VideoScreen s;
    s.clear();
    return s;
}();

void blank_rows(VideoScreen& s, int top, int bottom, int left, int right) {
    for (int r = top; r <= bottom; ++r) {
        std::fill(s.cells[r] + left, s.cells[r] + right + 1, ' ');
    }
}

// Scrolls rows top-bottom, columns left-right, by n (negative: down); n 0
// blanks the window.
void scroll(VideoScreen& s, int n, int top, int bottom, int left, int right) {
    // The bounds come straight from registers, so a bottom of 255 becomes 24. Bottom and right are
    // clamped against top and left, so the window has at least one cell.
    top = std::clamp(top, 0, VideoScreen::kRows - 1);
    bottom = std::clamp(bottom, top, VideoScreen::kRows - 1);
    left = std::clamp(left, 0, VideoScreen::kColumns - 1);
    right = std::clamp(right, left, VideoScreen::kColumns - 1);
    const int height = bottom - top + 1;
    if (n == 0 || n >= height || -n >= height) {
        blank_rows(s, top, bottom, left, right);
        return;
    }
    const auto width = right - left + 1;
    if (n > 0) {
        // Rows are copied from the top so that no source row is overwritten before it is read.
        // With rows 5-10 and n 2, rows 7-10 move to 5-8 and rows 9-10 are blanked.
        for (int r = top; r <= bottom - n; ++r) {
            std::copy_n(s.cells[r + n] + left, width, s.cells[r] + left);
        }
        blank_rows(s, bottom - n + 1, bottom, left, right);
    } else {
        // Scrolling down copies from the bottom for the same reason; n is negative here, so r + n
        // lies above r. With rows 5-10 and n -2, rows 5-8 move to 7-10 and rows 5-6 are blanked.
        for (int r = bottom; r >= top - n; --r) {
            std::copy_n(s.cells[r + n] + left, width, s.cells[r] + left);
        }
        blank_rows(s, top, top - n - 1, left, right);
    }
}

void new_line(VideoScreen& s) {
    if (++s.row >= VideoScreen::kRows) {
        scroll(s, 1, 0, VideoScreen::kRows - 1, 0, VideoScreen::kColumns - 1);
        s.row = VideoScreen::kRows - 1;
    }
}

void teletype(VideoScreen& s, char c) {
    switch (c) {
    case '\r':
        s.column = 0;
        return;
    case '\n':
        // A line feed keeps the column; only a carriage return sets it to 0.
        new_line(s);
        return;
    case '\b':
        s.column = std::max(0, s.column - 1);
        return;
    case '\a':
        return;
    default:
        break;
    }
    s.cells[s.row][s.column] = c;
    // The wrap happens at once, so a character written in the bottom right cell scrolls the
    // screen.
    if (++s.column >= VideoScreen::kColumns) {
        s.column = 0;
        new_line(s);
    }
}

} // namespace

std::string VideoScreen::row_text(int r) const {
    std::string text(cells[r], kColumns);
    // For an all-blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void VideoScreen::clear() {
    for (auto& r : cells) {
        std::fill(std::begin(r), std::end(r), ' ');
    }
    row = 0;
    column = 0;
}

VideoScreen& video_bios_screen() {
    return g_screen;
}

void video_bios_handler(platform::Registers& regs) {
    VideoScreen& s = g_screen;
    switch (regs.ah()) {
    case 0x00: // set mode: a cleared screen
        s.clear();
        break;
    case 0x02:
        s.row = std::min<int>(regs.dh(), VideoScreen::kRows - 1);
        s.column = std::min<int>(regs.dl(), VideoScreen::kColumns - 1);
        break;
    case 0x03: // cursor position and a two-line cursor shape
        regs.set_dh(static_cast<std::uint8_t>(s.row));
        regs.set_dl(static_cast<std::uint8_t>(s.column));
        regs.cx = 0x0607;
        break;
    case 0x06:
        scroll(s, regs.al(), regs.ch(), regs.dh(), regs.cl(), regs.dl());
        break;
    case 0x07:
        scroll(s, -static_cast<int>(regs.al()), regs.ch(), regs.dh(), regs.cl(), regs.dl());
        break;
    case 0x08: // character and attribute at the cursor
        // The cast to an unsigned byte keeps a character of 0x80 or above from sign-extending into
        // AH.
        regs.ax = static_cast<std::uint16_t>(0x0700 |
                                             static_cast<std::uint8_t>(s.cells[s.row][s.column]));
        break;
    case 0x09:
    case 0x0A: // CX copies at the cursor, the cursor stays
        // Copies stop at the row's end: at column 78 a CX of 5 fills two cells.
        for (int i = 0; i < regs.cx && s.column + i < VideoScreen::kColumns; ++i) {
            s.cells[s.row][s.column + i] = static_cast<char>(regs.al());
        }
        break;
    case 0x0E:
        teletype(s, static_cast<char>(regs.al()));
        break;
    case 0x0F: // 80 x 25 colour text, 80 columns, page 0
        regs.ax = 0x5003;
        regs.set_bh(0);
        break;
    default:
        break;
    }
}

void install_video_bios(platform::Dos& dos) {
    g_screen.clear();
    dos.set_vector(platform::interrupt::kVideo, &video_bios_handler);
}

} // namespace terminal
