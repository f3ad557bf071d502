#pragma once
// Follows the console of the tool's window as the screen shows it: a
// mirror of the 25 x 80 cells that the console font draws into the console
// area, moved by its scrolls and cleared by its fills. It tells the row
// being written each time it changes, and once it is done (the writing
// went on in another row, the row scrolled away, or the program ended), in
// UTF-8 without trailing blanks. Whatever folds or rewrites rows before
// they are drawn is thus seen as the user sees it.

#include "display/display.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace terminal {

class ConsoleRows final : public ScreenTextObserver {
public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;
    static constexpr int kCellPx = 8;
    static constexpr int kTopPx = 21; // y of row 0 in the tool's window

    // `done` false: the row as it is now, still being written; told only
    // when `partial_rows` is true.
    using Listener = std::function<void(const std::string& utf8, bool done)>;
    explicit ConsoleRows(Listener listener, bool partial_rows = true);

    void text_drawn(Font font, int x, int y, std::string_view text) override;
    void area_filled(const platform::Rect& area) override;
    void area_scrolled(const platform::Rect& area, int dy) override;

    // The row being written is done.
    void finish();

    // Row r as it stands, UTF-8, without trailing blanks.
    std::string row_text(int row) const;

private:
    void tell(int row, bool done);
    void put_row_text(int row, std::string& text) const;

    Listener m_listener;
    bool m_partial_rows;
    std::string m_told;
    std::array<std::array<char, kColumns>, kRows> m_cells{};
    int m_active = -1; // the row being written; -1 none
};

} // namespace terminal
