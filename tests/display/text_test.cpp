/*
 * Draws text into an emulated display and judges it by reading the pixels back. Most tests open a
 * window context, send service records through `serve` to set its font and greys, draw, and then
 * count the pixels of one grey in the text's cell and in a margin around it. The settings belong
 * to the context, so they are sent before the `DrawText` that relies on them. Two tests call
 * `draw_text` directly, with no context, and one only measures widths. A display is made anew for
 * each drawn case, so no ink carries over.
 */
#include "display/display.h"
#include "platform/sjis.h"
#include "service_calls.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

namespace args = platform::args;
using display_test::serve;
using terminal::Display;
using terminal::Font;

// Right and bottom are the last pixels inside, so this is 640 x 240.
const platform::Rect kWhole{0, 0, 639, 239};

// Sized by width and height, unlike `platform::Rect` with its inclusive corners: Rect 10, 10, 20,
// 30 is Cell 10, 10, 11, 21.
struct Cell {
    int left;
    int top;
    int width;
    int height;
};

// Counts the pixels of `grey` inside and around (a margin of 4) the cell.
struct InkCount {
    int inside = 0;
    int outside = 0;
};

// Scans the cell widened by 4 pixels on each side and sorts the matches by position. For a cell
// nearer than that to the screen's edge, `pixel` is asked for negative coordinates: a cell at x =
// 0 starts the scan at x = -4.
InkCount count_grey(const Display& display, const Cell& cell, std::uint8_t grey) {
    InkCount count;
    for (int y = cell.top - 4; y < cell.top + cell.height + 4; ++y) {
        for (int x = cell.left - 4; x < cell.left + cell.width + 4; ++x) {
            if (display.pixel(x, y) != grey) {
                continue;
            }
            const bool in = x >= cell.left && x < cell.left + cell.width && y >= cell.top &&
                            y < cell.top + cell.height;
            // The conditional yields the counter itself, not a copy, so the increment lands in
            // `count`.
            ++(in ? count.inside : count.outside);
        }
    }
    return count;
}

// Width and height are those of the whole text in pixels, not of one character: ﾌﾟ is two
// half-width bytes, so 2 x 6 = 12.
struct TextCase {
    Font font;
    const char8_t* text;
    int width;
    int height;
};

// Cells: console 8 x 8 per byte; title 8 x 16 per byte; buttons 6 x 12.
constexpr TextCase kTextCases[] = {
    {Font::Console, u8"A", 8, 8},   {Font::Console, u8"ｱ", 8, 8},   {Font::Console, u8"圧", 16, 8},
    {Font::Console, u8"\\", 8, 8},  {Font::Title, u8"A", 8, 16},    {Font::Title, u8"ﾍ", 8, 16},
    {Font::Title, u8"縮", 16, 16},  {Font::Title, u8"／", 16, 16},  {Font::Button, u8"g", 6, 12},
    {Font::Button, u8"ﾌﾟ", 12, 12}, {Font::Button, u8"解", 12, 12}, {Font::Button, u8"①", 12, 12},
};

TEST(DisplayText, TextInksItsCellsAndNothingAround) {
    for (const TextCase& row : kTextCases) {
        // Widths go by Shift-JIS bytes, so 圧 becomes two bytes and takes two console cells.
        const std::string text = platform::to_sjis(row.text);
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(row.text)) + " in font " +
                     std::to_string(static_cast<int>(row.font)));
        Display display;
        const platform::ContextHandle c = display.open_window_context(kWhole, kWhole);
        // The enumerator's value doubles as the handle of the font object to select.
        serve(display, args::SelectObject{c, static_cast<std::uint16_t>(row.font)});
        // The grey sits in the high byte: 0x0100 draws the grey that `pixel` reports as 1.
        serve(display, args::SetDrawColor{c, 0x0100});
        serve(display,
              args::DrawText{c, 40, 50, text.c_str(), static_cast<std::uint16_t>(text.size())});
        const InkCount ink = count_grey(display, Cell{40, 50, row.width, row.height}, 1);
        EXPECT_GT(ink.inside, 2);
        EXPECT_EQ(ink.outside, 0);
        EXPECT_EQ(display.text_width(row.font, text), row.width);
        EXPECT_EQ(display.line_height(row.font), row.height);
    }
}

TEST(DisplayText, ConsoleDoubleByteCharacterCoversExactlySixteenByEight) {
    Display display;
    const platform::ContextHandle c = display.open_window_context(kWhole, kWhole);
    // Must cover the cell with its whole margin, x 28 to 51 and y 25 to 40, or the count of
    // untouched pixels below would fall short.
    const platform::Rect grey_area{20, 20, 80, 60};
    serve(display, args::SetDrawColor{c, 0x0400});
    serve(display, args::FillRect{c, &grey_area});
    // As the console draws a completed double-byte character.
    serve(display, args::SelectObject{c, 0x5000});
    // Ground 4, background 15 and ink 1 all differ, so each pixel tells what drew it last.
    serve(display, args::SetBackgroundColor{c, 0x0F00});
    serve(display, args::SetDrawColor{c, 0x0100});
    const std::string kanji = platform::to_sjis(u8"凍");
    serve(display, args::DrawText{c, 32, 29, kanji.c_str(), 2});
    const Cell cell{32, 29, 16, 8};
    const InkCount untouched = count_grey(display, cell, 4);
    EXPECT_EQ(untouched.inside, 0) << "every pixel of the two cells is drawn";
    // The widened area is 24 x 16 = 384 pixels; less the cell's 128, all 256 around it must still
    // be grey 4.
    EXPECT_EQ(untouched.outside, (16 + 8) * (8 + 8) - 16 * 8) << "no pixel around them is";
    EXPECT_GT(count_grey(display, cell, 1).inside, 4);
    EXPECT_GT(count_grey(display, cell, 15).inside, 4);
}

// A console kanji uses the whole width of its two cells, as wide as in the
// title font, not an 8-pixel glyph in the middle of them.
TEST(DisplayText, ConsoleKanjiSpanBothCells) {
    for (const char8_t* text : {u8"資", u8"縮", u8"凍"}) {
        SCOPED_TRACE(reinterpret_cast<const char*>(text));
        Display display;
        const platform::ContextHandle c = display.open_window_context(kWhole, kWhole);
        serve(display, args::SelectObject{c, 0x5000});
        serve(display, args::SetDrawColor{c, 0x0100});
        const std::string kanji = platform::to_sjis(text);
        serve(display, args::DrawText{c, 32, 29, kanji.c_str(), 2});
        // An 8-pixel glyph centred in the cells would cover x 36 to 43 and leave both quarters, 32
        // to 35 and 44 to 47, empty.
        EXPECT_GT(count_grey(display, Cell{32, 29, 4, 8}, 1).inside, 2) << "the left quarter";
        EXPECT_GT(count_grey(display, Cell{44, 29, 4, 8}, 1).inside, 2) << "the right quarter";
    }
}

// A console kanji is the 8-dot font's glyph, made for the console's eight
// rows, each column drawn twice: a 16-dot glyph squeezed into eight rows
// merges strokes that lie close (資, 報) into blots.
TEST(DisplayText, ConsoleKanjiAreTheEightDotGlyphsWidened) {
    for (const char8_t* text : {u8"資", u8"料", u8"報", u8"告", u8"何"}) {
        SCOPED_TRACE(reinterpret_cast<const char*>(text));
        Display display;
        const platform::ContextHandle c = display.open_window_context(kWhole, kWhole);
        serve(display, args::SelectObject{c, 0x5000});
        serve(display, args::SetBackgroundColor{c, 0x0F00});
        serve(display, args::SetDrawColor{c, 0x0100});
        const std::string kanji = platform::to_sjis(text);
        serve(display, args::DrawText{c, 32, 29, kanji.c_str(), 2});
        int inked = 0;
        for (int y = 29; y < 37; ++y) {
            // Steps by column pairs from the cell's left edge; a pair out of step would compare
            // two different columns of the glyph.
            for (int x = 32; x < 48; x += 2) {
                EXPECT_EQ(display.pixel(x, y), display.pixel(x + 1, y)) << x << "," << y;
                // A pair counts as two pixels, since the check above holds its halves equal.
                inked += display.pixel(x, y) == 1 ? 2 : 0;
            }
        }
        EXPECT_GT(inked, 16);
        // The limit is 96 of the cell's 128 pixels.
        EXPECT_LT(inked, 16 * 8 * 3 / 4) << "no blot";
    }
}

TEST(DisplayText, ConsoleCellReplacesTheCharacterUnderIt) {
    // A progress line printed over an older one must not leave the old ink.
    Display display;
    const platform::ContextHandle c = display.open_window_context(kWhole, kWhole);
    serve(display, args::SelectObject{c, 0x5000});
    serve(display, args::DrawText{c, 0, 21, "#", 1});
    serve(display, args::DrawText{c, 0, 21, " ", 1});
    EXPECT_EQ(count_grey(display, Cell{0, 21, 8, 8}, 1).inside, 0);
    // No colours are set in this test, so all 8 x 8 = 64 pixels must show the background a new
    // context starts with.
    EXPECT_EQ(count_grey(display, Cell{0, 21, 8, 8}, 15).inside, 64);
}

TEST(DisplayText, BackgroundModeDecidesWhetherOtherFontsFillTheirCells) {
    struct Case {
        std::uint16_t mode;
        // Only zero or not matters: 1 stands for some pixels left, not for exactly one.
        int grey_left; // pixels of the area's grey left inside the cell
    };
    for (const Case& row : {Case{0, 1}, Case{1, 0}}) {
        SCOPED_TRACE(row.mode);
        Display display;
        const platform::ContextHandle c = display.open_window_context(kWhole, kWhole);
        const platform::Rect area{0, 0, 100, 40};
        serve(display, args::SetDrawColor{c, 0x0400});
        serve(display, args::FillRect{c, &area});
        // This font's cell is 8 x 16, the size counted below. The console font would not do here,
        // as it fills its cell without a mode being set.
        serve(display, args::SelectObject{c, 0x3000});
        serve(display, args::SetBackgroundMode{c, row.mode});
        serve(display, args::SetBackgroundColor{c, 0x0F00});
        serve(display, args::SetDrawColor{c, 0x0100});
        serve(display, args::DrawText{c, 20, 2, "A", 1});
        const int left = count_grey(display, Cell{20, 2, 8, 16}, 4).inside;
        EXPECT_EQ(left > 0, row.grey_left > 0) << left << " pixels kept the area's grey";
    }
}

TEST(DisplayText, BackslashIsNoYenSign) {
    // A backslash has ink at its top left and none at its top right; a yen
    // sign has both arms up there.
    for (const Font font : {Font::Console, Font::Title, Font::Button}) {
        SCOPED_TRACE(static_cast<int>(font));
        Display display;
        display.draw_text(font, 0, 0, "\\", 1);
        const int width = display.text_width(font, "\\");
        const int height = display.line_height(font);
        int top_left = 0;
        int top_right = 0;
        // Looks at the top third only, rounded down: 2 rows of 8, 5 of 16 or 4 of 12. Further down
        // a backslash crosses into the right half.
        for (int y = 0; y < height / 3; ++y) {
            for (int x = 0; x < width; ++x) {
                if (display.pixel(x, y) == 1) {
                    ++(x < width / 2 ? top_left : top_right);
                }
            }
        }
        EXPECT_GT(top_left, 0);
        EXPECT_EQ(top_right, 0);
    }
}

// Half-width kana and their voicing marks are one byte and one cell each, so the first case is 2
// blanks, 4 kana bytes and 2 blanks: 8 x 6 = 48.
TEST(DisplayText, WidthsFollowTheByteKinds) {
    struct Case {
        Font font;
        std::string text;
        int width;
    };
    const Case cases[] = {
        {Font::Button, platform::to_sjis(u8"  ﾍﾙﾌﾟ  "), 8 * 6},
        {Font::Title, platform::to_sjis(u8"圧縮／解凍ツール"), 8 * 16},
        {Font::Console, "D:\\DATA", 7 * 8},
        // A lead byte with nothing after it is one cell.
        {Font::Console, std::string("A\x88", 2), 16},
    };
    const Display display;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(display.text_width(row.font, row.text), row.width);
    }
}

TEST(DisplayText, SystemTextStaysInsideItsClip) {
    Display display;
    const platform::Rect clip{10, 10, 20, 30};
    const std::string text = platform::to_sjis(u8"解凍先");
    // The text spans x 5 to 52 and y 12 to 27, so the clip, x 10 to 20, cuts the first character
    // on its left, and the second begins at x = 21, just past the clip. Ink let through on either
    // side would fall into the counted margin.
    display.draw_text(Font::Title, 5, 12, text, 1, &clip);
    EXPECT_GT(count_grey(display, Cell{10, 10, 11, 21}, 1).inside, 0);
    EXPECT_EQ(count_grey(display, Cell{10, 10, 11, 21}, 1).outside, 0);
}

} // namespace
