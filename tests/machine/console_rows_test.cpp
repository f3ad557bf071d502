// The console rows as the screen shows them: text the console font draws
// in the console area, moved by scrolls and cleared by fills, told while a
// row is written and once it is done.

#include "machine/console_rows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using terminal::ConsoleRows;
using terminal::Font;

struct Told {
    std::vector<std::string> done;
    std::string live; // the last row told while being written
};

// Cell (column, row) in screen pixels.
int x_of(int column) {
    return column * 8;
}
int y_of(int row) {
    return 21 + row * 8;
}

void draw(ConsoleRows& rows, int column, int row, const std::string& text) {
    // The console draws one character at a time.
    for (std::size_t i = 0; i < text.size(); ++i) {
        rows.text_drawn(Font::Console, x_of(column + static_cast<int>(i)), y_of(row),
                        std::string_view(text).substr(i, 1));
    }
}

TEST(ConsoleRows, RowsAreToldAsTheScreenShowsThem) {
    struct Case {
        const char* what;
        void (*act)(ConsoleRows&);
        std::vector<std::string> done;
        std::string live;
    };
    const Case cases[] = {
        {"a row is done when writing goes on in the next",
         [](ConsoleRows& r) {
             draw(r, 0, 0, "ABC");
             draw(r, 0, 1, "DEF");
         },
         {"ABC"},
         "DEF"},
        // What a shorter line leaves of the longer is on the screen too.
        {"a row rewritten in place is told once, as it ends",
         [](ConsoleRows& r) {
             draw(r, 0, 0, "F NOTE.TXT  ....");
             draw(r, 0, 0, "F NOTE.TXT  oo..");
             draw(r, 0, 0, "= NOTE.TXT  ok");
             r.finish();
         },
         {"= NOTE.TXT  ok.."},
         "= NOTE.TXT  ok.."},
        {"rows passed over are empty lines",
         [](ConsoleRows& r) {
             draw(r, 0, 2, "X");
             draw(r, 0, 4, "Y");
             r.finish();
         },
         {"X", "", "Y"},
         "Y"},
        {"a double-byte character fills two cells",
         [](ConsoleRows& r) {
             r.text_drawn(Font::Console, x_of(0), y_of(0), "\x8E\x91\x97\xBF"); // 資料
             draw(r, 4, 0, ".TXT");
             r.finish();
         },
         {"資料.TXT"},
         "資料.TXT"},
        {"the row being written moves up with a scroll",
         [](ConsoleRows& r) {
             draw(r, 0, 23, "OLD");
             draw(r, 0, 24, "LAST");
             // The one-row scroll: rows 1-24 up by one, row 24 filled.
             r.area_scrolled({0, 29, 639, 220}, -8);
             r.area_filled({0, 213, 639, 220});
             draw(r, 4, 23, "MORE");
             r.finish();
         },
         {"OLD", "LASTMORE"},
         "LASTMORE"},
        {"a fill over the row being written ends it first",
         [](ConsoleRows& r) {
             draw(r, 0, 0, "KEPT");
             r.area_filled({0, 21, 639, 220});
             draw(r, 0, 0, "NEW");
         },
         {"KEPT"},
         "NEW"},
        {"other fonts and places are not the console",
         [](ConsoleRows& r) {
             r.text_drawn(Font::Title, 0, y_of(0), "TITLE");
             r.text_drawn(Font::Console, 0, 5, "ABOVE");
             r.finish();
         },
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Told told;
        ConsoleRows rows([&told](const std::string& row, bool done) {
            if (done) {
                told.done.push_back(row);
            } else {
                told.live = row;
            }
        });
        c.act(rows);
        EXPECT_EQ(told.done, c.done);
        EXPECT_EQ(told.live, c.live);

        // A listener that wants only finished rows hears the same ones and
        // nothing while a row is written.
        Told finished;
        int partial = 0;
        ConsoleRows done_only(
            [&finished, &partial](const std::string& row, bool done) {
                if (done) {
                    finished.done.push_back(row);
                } else {
                    ++partial;
                }
            },
            false);
        c.act(done_only);
        EXPECT_EQ(finished.done, c.done);
        EXPECT_EQ(partial, 0);
    }
}

} // namespace
