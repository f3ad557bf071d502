#include "display/display.h"
#include "service_calls.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace args = platform::args;
using display_test::serve;
using terminal::Display;

struct Pixel {
    int x;
    int y;
    std::uint8_t grey;
};

struct DrawCase {
    std::string name;
    // Client area and clip of the window context, screen coordinates.
    platform::Rect client;
    platform::Rect clip;
    std::function<void(Display&, platform::ContextHandle)> draw;
    std::vector<Pixel> expected;
};

const platform::Rect kClient{10, 30, 209, 129};

// The screen starts white (15); every case draws on that.
std::vector<DrawCase> draw_cases() {
    return {
        {"fill includes right and bottom edges, in client coordinates",
         kClient,
         kClient,
         [](Display& d, platform::ContextHandle c) {
             const platform::Rect rect{2, 3, 5, 6};
             serve(d, args::SetDrawColor{c, 0x0100});
             serve(d, args::FillRect{c, &rect});
         },
         {{12, 33, 1},
          {15, 36, 1},
          {12, 36, 1},
          {11, 33, 15},
          {16, 36, 15},
          {15, 37, 15},
          {12, 32, 15}}},
        {"fill uses the drawing colour's grey",
         kClient,
         kClient,
         [](Display& d, platform::ContextHandle c) {
             const platform::Rect rect{0, 0, 0, 0};
             serve(d, args::SetDrawColor{c, 0x0700});
             serve(d, args::FillRect{c, &rect});
         },
         {{10, 30, 7}}},
        {"line draws both endpoints with the pen's grey",
         kClient,
         kClient,
         [](Display& d, platform::ContextHandle c) {
             serve(d, args::SelectObject{c, 0x0812});
             serve(d, args::MoveTo{c, 0, 0});
             serve(d, args::LineTo{c, 4, 0});
         },
         {{10, 30, 8}, {12, 30, 8}, {14, 30, 8}, {15, 30, 15}, {9, 30, 15}}},
        {"line to continues from where the last one ended",
         kClient,
         kClient,
         [](Display& d, platform::ContextHandle c) {
             serve(d, args::SelectObject{c, 0x0111});
             serve(d, args::MoveTo{c, 1, 5});
             serve(d, args::LineTo{c, 1, 1});
             serve(d, args::SelectObject{c, 0x0F12});
             serve(d, args::LineTo{c, 3, 1});
             serve(d, args::SelectObject{c, 0x0811});
             serve(d, args::LineTo{c, 3, 3});
         },
         {{11, 35, 1}, {11, 31, 15}, {12, 31, 15}, {13, 31, 8}, {13, 33, 8}, {13, 34, 15}}},
        {"a sloping line reaches its far end",
         kClient,
         kClient,
         [](Display& d, platform::ContextHandle c) {
             serve(d, args::MoveTo{c, 0, 0});
             serve(d, args::LineTo{c, 6, 3});
         },
         {{10, 30, 1}, {16, 33, 1}, {17, 33, 15}}},
        {"drawing stays inside the context's clip",
         platform::Rect{100, 50, 300, 200},
         platform::Rect{100, 50, 109, 59},
         [](Display& d, platform::ContextHandle c) {
             const platform::Rect rect{-5, -5, 20, 20};
             serve(d, args::FillRect{c, &rect});
             serve(d, args::MoveTo{c, 5, -3});
             serve(d, args::LineTo{c, 5, 30});
         },
         {{100, 50, 1},
          {109, 59, 1},
          {110, 59, 15},
          {99, 50, 15},
          {100, 49, 15},
          {105, 60, 15},
          {105, 49, 15}}},
        {"a context reaching past the screen draws only on it",
         platform::Rect{630, 230, 700, 300},
         platform::Rect{630, 230, 700, 300},
         [](Display& d, platform::ContextHandle c) {
             const platform::Rect rect{0, 0, 50, 50};
             serve(d, args::FillRect{c, &rect});
         },
         {{639, 239, 1}, {630, 230, 1}, {629, 239, 15}}},
        {"an inverted rectangle fills nothing",
         kClient,
         kClient,
         [](Display& d, platform::ContextHandle c) {
             const platform::Rect rect{5, 5, 2, 8};
             serve(d, args::FillRect{c, &rect});
         },
         {{12, 35, 15}, {15, 35, 15}}},
    };
}

TEST(DisplayDrawing, ServicesPutTheExpectedPixels) {
    for (const DrawCase& row : draw_cases()) {
        SCOPED_TRACE(row.name);
        Display display;
        const platform::ContextHandle context = display.open_window_context(row.client, row.clip);
        ASSERT_NE(context, 0);
        row.draw(display, context);
        for (const Pixel& pixel : row.expected) {
            EXPECT_EQ(display.pixel(pixel.x, pixel.y), pixel.grey)
                << "at (" << pixel.x << ", " << pixel.y << ")";
        }
    }
}

TEST(DisplayDrawing, SettersAnswerThePreviousValue) {
    Display display;
    const platform::ContextHandle c = display.open_window_context(kClient, kClient);
    // Fonts and pens are kept apart: selecting one gives back the last of its kind.
    struct Step {
        std::uint16_t object;
        std::uint32_t previous;
    };
    serve(display, args::SelectObject{c, 0x5000});
    serve(display, args::SelectObject{c, 0x0100});
    for (const Step& step : {Step{0x3000, 0x5000}, Step{0x0811, 0x0100}, Step{0x2000, 0x3000},
                             Step{0x0F12, 0x0811}, Step{0x5000, 0x2000}, Step{0x0700, 0x0F12}}) {
        SCOPED_TRACE(step.object);
        EXPECT_EQ(serve(display, args::SelectObject{c, step.object}), step.previous);
    }
    serve(display, args::SetDrawColor{c, 0x0100});
    EXPECT_EQ(serve(display, args::SetDrawColor{c, 0x0700}), 0x0100u);
    EXPECT_EQ(serve(display, args::SetDrawColor{c, 0x0F00}), 0x0700u);
    serve(display, args::SetBackgroundColor{c, 0x0F00});
    EXPECT_EQ(serve(display, args::SetBackgroundColor{c, 0x0700}), 0x0F00u);
    serve(display, args::SetBackgroundMode{c, 0});
    EXPECT_EQ(serve(display, args::SetBackgroundMode{c, 1}), 0u);
    EXPECT_EQ(serve(display, args::SetBackgroundMode{c, 0}), 1u);
}

TEST(DisplayDrawing, ContextsKeepTheirOwnStateAndClosedOnesDrawNothing) {
    Display display;
    const platform::ContextHandle first = display.open_window_context(kClient, kClient);
    const platform::ContextHandle second = display.open_window_context(kClient, kClient);
    ASSERT_NE(first, second);
    serve(display, args::SetDrawColor{first, 0x0700});
    const platform::Rect rect{0, 0, 0, 0};
    serve(display, args::FillRect{second, &rect});
    EXPECT_EQ(display.pixel(10, 30), 1) << "the second context keeps the default colour";

    display.close_context(first);
    const platform::Rect other{1, 0, 1, 0};
    EXPECT_EQ(serve(display, args::FillRect{first, &other}), 0u);
    EXPECT_EQ(display.pixel(11, 30), 15);
}

// The console scrolls rows 1-24 up by one row: the area's top row must land
// in row 0, outside the area but inside the clip (the client area).
TEST(DisplayDrawing, ScrollMovesTheAreasPictureAnywhereInsideTheClip) {
    Display display;
    const platform::Rect area{0, 29, 639, 220};
    const platform::Rect client{0, 0, 639, 239};
    display.line(0, 30, 639, 30, 2);   // its top row moves out of the area, into row 0
    display.line(0, 40, 639, 40, 1);   // a row inside it
    display.line(0, 216, 639, 216, 3); // a row of the part that gets uncovered
    display.line(0, 25, 639, 25, 4);   // a row above it, overwritten by the move
    display.line(0, 230, 639, 230, 5); // a row below it, never touched
    display.scroll(area, -8, client);
    EXPECT_EQ(display.pixel(100, 22), 2) << "left the area for the rows above it";
    EXPECT_EQ(display.pixel(100, 25), 15) << "what was above got overwritten";
    EXPECT_EQ(display.pixel(100, 32), 1) << "moved up by 8";
    EXPECT_EQ(display.pixel(100, 40), 15) << "took the row below";
    EXPECT_EQ(display.pixel(100, 208), 3);
    EXPECT_EQ(display.pixel(100, 216), 3) << "uncovered pixels keep what they had";

    display.scroll(area, 8, client);
    EXPECT_EQ(display.pixel(100, 40), 1);
    EXPECT_EQ(display.pixel(100, 32), 1) << "uncovered at the top";
    EXPECT_EQ(display.pixel(100, 224), 3) << "the bottom row moved down past the area";
    EXPECT_EQ(display.pixel(100, 230), 5);

    // A clip narrower than the move keeps everything outside it.
    const platform::Rect narrow{0, 29, 319, 220};
    display.line(0, 100, 639, 100, 6);
    display.scroll(area, -8, narrow);
    EXPECT_EQ(display.pixel(100, 92), 6);
    EXPECT_EQ(display.pixel(400, 92), 15) << "outside the clip nothing changes";
    EXPECT_EQ(display.pixel(400, 100), 6);
    display.scroll(area, -300, client);
    EXPECT_EQ(display.pixel(400, 100), 6) << "a move past the clip draws nothing";
}

// Scrolls of whole rows, up and down by various distances, one after the
// other, against a plain copy of the screen moved pixel by pixel: every row
// shows what the model says, and afterwards drawing into one row changes
// that row alone (no two rows share their pixels).
TEST(DisplayDrawing, ScrollsOfWholeRowsMatchAPlainMove) {
    Display display;
    constexpr int kWidth = terminal::kScreenWidth;
    constexpr int kHeight = terminal::kScreenHeight;
    std::vector<std::uint8_t> model(static_cast<std::size_t>(kWidth * kHeight), 15); // white
    const auto put = [&](int x, int y, std::uint8_t grey) {
        const auto px = static_cast<std::int16_t>(x);
        const auto py = static_cast<std::int16_t>(y);
        display.fill(platform::Rect{px, py, px, py}, grey);
        model[static_cast<std::size_t>(y * kWidth + x)] = grey;
    };
    for (int y = 0; y < kHeight; ++y) {
        for (const int x : {0, 1 + y % 7, 320, 639}) {
            put(x, y, static_cast<std::uint8_t>((y * 7 + x) % 16));
        }
    }
    const platform::Rect client{0, 0, 639, 239};
    struct Move {
        std::int16_t top;
        std::int16_t bottom;
        int dy;
    };
    const Move moves[] = {{29, 220, -8}, {21, 220, -8},  {0, 239, 5}, {100, 140, -30},
                          {50, 60, 11},  {0, 239, -239}, {10, 20, 1}};
    for (const Move& m : moves) {
        display.scroll(platform::Rect{0, m.top, 639, m.bottom}, m.dy, client);
        // Rows land where the move takes them, inside the screen; rows that
        // nothing lands on keep their pixels.
        const std::vector<std::uint8_t> before = model;
        for (int y = m.top; y <= m.bottom; ++y) {
            const int to = y + m.dy;
            if (to >= 0 && to < kHeight) {
                std::copy_n(before.begin() + y * kWidth, kWidth, model.begin() + to * kWidth);
            }
        }
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_EQ(display.pixel(x, y), model[static_cast<std::size_t>(y * kWidth + x)])
                    << "after moving rows " << m.top << "-" << m.bottom << " by " << m.dy
                    << ", at (" << x << ", " << y << ")";
            }
        }
    }
    for (int y = 0; y < kHeight; ++y) {
        put(5, y, static_cast<std::uint8_t>(y % 16));
    }
    for (int y = 0; y < kHeight; ++y) {
        ASSERT_EQ(display.pixel(5, y), y % 16) << "row " << y;
    }
}

// Block copies on the screen, which move by rows: down and right within one
// context (every row must be read before it is written), and a source that
// starts off the screen into a clip of one column. What has no source keeps
// its old pixels.
TEST(DisplayDrawing, BlockCopyClipsOnceAndHandlesOverlap) {
    Display display;
    const platform::Rect screen{0, 0, 639, 239};
    // Neighbouring pixels, also along the diagonal, differ.
    const auto pattern = [](int x, int y) {
        return static_cast<std::uint8_t>((x * 3 + y * 5) % 16);
    };
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const auto px = static_cast<std::int16_t>(x);
            const auto py = static_cast<std::int16_t>(y);
            display.fill(platform::Rect{px, py, px, py}, pattern(x, y));
        }
    }
    const platform::ContextHandle whole = display.open_window_context(screen, screen);
    ASSERT_NE(whole, 0);
    ASSERT_EQ(serve(display, args::BlockCopy{whole, 1, 1, 8, 6, whole, 0, 0, 0x0020, 0x00CC}), 1U);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            const std::uint8_t before = (x < 8 && y < 6) ? pattern(x, y) : 15;
            const std::uint8_t expected = (x == 0 || y == 0) ? before : pattern(x - 1, y - 1);
            ASSERT_EQ(display.pixel(x, y), expected) << x << "," << y;
        }
    }

    // The source starts two columns left of and one row above the screen; the
    // target's clip is the single column 102.
    display.fill(platform::Rect{100, 0, 107, 5}, 9);
    const platform::ContextHandle column =
        display.open_window_context(screen, platform::Rect{102, 0, 102, 239});
    ASSERT_NE(column, 0);
    ASSERT_EQ(serve(display, args::BlockCopy{column, 100, 0, 4, 4, whole, -2, -1, 0x0020, 0x00CC}),
              1U);
    for (int y = 0; y < 6; ++y) {
        for (int x = 100; x < 108; ++x) {
            const bool written = x == 102 && y >= 1 && y <= 3;
            ASSERT_EQ(display.pixel(x, y), written ? display.pixel(0, y - 1) : 9) << x << "," << y;
        }
    }
}

TEST(DisplayDrawing, FrameAndLineForTheSystem) {
    Display display;
    display.frame(platform::Rect{5, 5, 9, 8}, 0);
    for (const Pixel& pixel : std::vector<Pixel>{
             {5, 5, 0}, {9, 5, 0}, {9, 8, 0}, {5, 8, 0}, {7, 6, 15}, {10, 8, 15}, {5, 9, 15}}) {
        EXPECT_EQ(display.pixel(pixel.x, pixel.y), pixel.grey)
            << "at (" << pixel.x << ", " << pixel.y << ")";
    }
}

// What a popup covers is copied out and back a block at a time; a block
// reaching off the screen is refused and nothing is touched.
TEST(DisplayDrawing, ABlockCopiedOutComesBackWhereItWas) {
    Display display;
    display.fill({10, 20, 13, 22}, 3);
    display.line(10, 21, 13, 21, 7);
    std::vector<std::uint8_t> kept(4 * 3, 0xEE);
    ASSERT_TRUE(display.copy_out({10, 20, 13, 22}, kept.data()));
    EXPECT_EQ(kept, (std::vector<std::uint8_t>{3, 3, 3, 3, 7, 7, 7, 7, 3, 3, 3, 3}));

    display.fill({0, 0, 639, 239}, 15);
    ASSERT_TRUE(display.copy_in({10, 20, 13, 22}, kept.data()));
    EXPECT_EQ(display.pixel(10, 20), 3);
    EXPECT_EQ(display.pixel(13, 21), 7);
    EXPECT_EQ(display.pixel(14, 21), 15) << "nothing past the block's right edge";
    EXPECT_EQ(display.pixel(10, 23), 15) << "nothing below it";

    const platform::Rect off_screen[] = {
        {-1, 0, 3, 2}, {637, 0, 640, 2}, {0, 238, 3, 240}, {5, 0, 4, 2}};
    for (const platform::Rect& r : off_screen) {
        SCOPED_TRACE(testing::Message()
                     << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        std::vector<std::uint8_t> out(64, 0xEE);
        EXPECT_FALSE(display.copy_out(r, out.data()));
        EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0xEE));
        const std::vector<std::uint8_t> in(64, 0);
        EXPECT_FALSE(display.copy_in(r, in.data()));
    }
    EXPECT_EQ(display.pixel(0, 0), 15);
    EXPECT_EQ(display.pixel(639, 239), 15);
}

// What the observer hears, in order.
class Heard final : public terminal::ScreenTextObserver {
public:
    void text_drawn(terminal::Font font, int x, int y, std::string_view text) override {
        log.push_back("text " + std::to_string(static_cast<int>(font)) + " " + std::to_string(x) +
                      "," + std::to_string(y) + " " + std::string(text));
    }
    void area_filled(const platform::Rect& a) override { log.push_back("fill " + shown(a)); }
    void area_scrolled(const platform::Rect& a, int dy) override {
        log.push_back("scroll " + shown(a) + " " + std::to_string(dy));
    }
    static std::string shown(const platform::Rect& a) {
        return std::to_string(a.left) + "," + std::to_string(a.top) + "," +
               std::to_string(a.right) + "," + std::to_string(a.bottom);
    }
    std::vector<std::string> log;
};

// Every kind of drawing on a display; what each call answered, and each
// context's drawn area, in order.
std::vector<long> draw_everything(Display& display) {
    std::vector<long> answers;
    const auto area = [&](platform::ContextHandle c) {
        const platform::Rect a = display.drawn_area(c);
        for (const int v : {a.left, a.top, a.right, a.bottom}) {
            answers.push_back(v);
        }
    };
    const platform::Rect client{10, 30, 209, 129};
    const platform::ContextHandle c = display.open_window_context(client, client);
    const platform::Rect rect{2, 3, 40, 16};
    answers.push_back(serve(display, args::SetDrawColor{c, 0x0300}));
    answers.push_back(serve(display, args::FillRect{c, &rect}));
    answers.push_back(serve(display, args::MoveTo{c, 0, 0}));
    answers.push_back(serve(display, args::LineTo{c, 60, 25}));
    const std::string title = "\x88\xB3\x8F\x6B abc"; // 圧縮 abc
    answers.push_back(serve(display, args::DrawText{c, 5, 40, title.c_str(),
                                                    static_cast<std::uint16_t>(title.size())}));
    answers.push_back(serve(display, args::SelectObject{c, 0x0A02}));
    answers.push_back(serve(display, args::DrawText{c, 0, 60, "A", 1}));
    area(c);
    const platform::ContextHandle memory =
        static_cast<platform::ContextHandle>(serve(display, args::MakeMemoryContext{0, 2}));
    answers.push_back(memory);
    answers.push_back(serve(display, args::BlockCopy{c, 100, 10, 30, 20, c, 0, 0, 0x0020, 0x00CC}));
    area(c);
    answers.push_back(display.draw_text(terminal::Font::Title, 300, 150, "xyz", 0));
    display.fill({300, 160, 400, 200}, 5);
    display.frame({300, 160, 400, 200}, 0);
    display.scroll({0, 0, 639, 239}, -8, {0, 0, 639, 239});
    display.scroll({300, 100, 500, 200}, 3, {300, 100, 500, 200});
    std::vector<std::uint8_t> block(11 * 11, 0xEE);
    answers.push_back(display.copy_out({5, 5, 15, 15}, block.data()) ? 1 : 0);
    answers.push_back(display.copy_in({600, 200, 610, 210}, block.data()) ? 1 : 0);
    answers.push_back(display.copy_in({635, 200, 645, 210}, block.data()) ? 1 : 0);
    answers.push_back(serve(display, args::DeleteMemoryContext{memory}));
    display.close_context(c);
    return answers;
}

// A display nobody looks at answers every call as one that draws, and its
// observer hears the same, but none of its pixels changes.
TEST(DisplayDrawing, ABlindDisplayAnswersAsItDrawsButWritesNoPixel) {
    Display seen;
    Display blind;
    blind.set_blind(true);
    Heard heard_seen;
    Heard heard_blind;
    seen.set_text_observer(&heard_seen);
    blind.set_text_observer(&heard_blind);
    const std::vector<long> answers = draw_everything(seen);
    EXPECT_EQ(draw_everything(blind), answers);
    EXPECT_EQ(heard_blind.log, heard_seen.log);
    EXPECT_GT(heard_seen.log.size(), 4U);
    int drawn = 0;
    for (int y = 0; y < terminal::kScreenHeight; ++y) {
        for (int x = 0; x < terminal::kScreenWidth; ++x) {
            drawn += seen.pixel(x, y) != 15 ? 1 : 0;
            ASSERT_EQ(blind.pixel(x, y), 15) << "at (" << x << ", " << y << ")";
        }
    }
    EXPECT_GT(drawn, 1000) << "the seeing display drew";

    // Seeing again, it draws again.
    blind.set_blind(false);
    blind.fill({0, 0, 0, 0}, 2);
    EXPECT_EQ(blind.pixel(0, 0), 2);
}

} // namespace

namespace {

// After a scroll of whole rows (the console's), a block copied out is what
// the screen shows there, and one copied in lands where it is shown.
TEST(DisplayDrawing, ABlockCopiedOutAfterAScrollIsWhatTheScreenShows) {
    Display display;
    for (std::int16_t y = 0; y < 240; ++y) {
        display.fill({0, y, 639, y}, static_cast<std::uint8_t>(y % 16));
    }
    display.scroll({0, 8, 639, 239}, -8, {0, 0, 639, 239});
    std::vector<std::uint8_t> block(4 * 20, 0xEE);
    ASSERT_TRUE(display.copy_out({100, 100, 103, 119}, block.data()));
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(block[static_cast<std::size_t>(y * 4)], display.pixel(100, 100 + y)) << y;
    }
    const std::vector<std::uint8_t> ink(4 * 20, 3);
    ASSERT_TRUE(display.copy_in({200, 100, 203, 119}, ink.data()));
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(display.pixel(200, 100 + y), 3) << y;
    }
}

} // namespace
