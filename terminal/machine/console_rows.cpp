#include "machine/console_rows.h"

#include "text/cp932.h"

#include <algorithm>

namespace terminal {

namespace {

// The cell rows and columns that `area` covers whole.
struct Cells {
    int top = 0;
    int bottom = -1;
    int left = 0;
    int right = -1;
};

int floor_div(int value, int by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

Cells whole_cells(const platform::Rect& area) {
    constexpr int kCell = ConsoleRows::kCellPx;
    Cells c;
    c.top = std::max(0, floor_div(area.top - ConsoleRows::kTopPx + kCell - 1, kCell));
    c.bottom = std::min(ConsoleRows::kRows - 1,
                        floor_div(area.bottom - ConsoleRows::kTopPx + 1, kCell) - 1);
    c.left = std::max(0, floor_div(area.left + kCell - 1, kCell));
    c.right = std::min(ConsoleRows::kColumns - 1, floor_div(area.right + 1, kCell) - 1);
    return c;
}

} // namespace

ConsoleRows::ConsoleRows(Listener listener, bool partial_rows)
    : m_listener(std::move(listener)), m_partial_rows(partial_rows) {}

std::string ConsoleRows::row_text(int row) const {
    std::string text;
    put_row_text(row, text);
    return text;
}

void ConsoleRows::put_row_text(int row, std::string& text) const {
    if (row < 0 || row >= kRows) {
        text.clear();
        return;
    }
    text.assign(m_cells[static_cast<std::size_t>(row)].begin(),
                m_cells[static_cast<std::size_t>(row)].end());
    std::replace(text.begin(), text.end(), '\0', ' ');
    // A row of single bytes, as progress rows are, is its own UTF-8 (code
    // page 932 keeps ASCII as it is): the row is told for every character
    // drawn, so it is not converted.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        text.resize(text.find_last_not_of(' ') + 1); // npos + 1: all blank
        return;
    }
    text = cp932_to_utf8_replacing(text);
    // Trailing blanks, the full-width one included, are padding.
    constexpr std::string_view kWideBlank = "\xE3\x80\x80";
    for (;;) {
        if (!text.empty() && text.back() == ' ') {
            text.pop_back();
        } else if (text.ends_with(kWideBlank)) {
            text.resize(text.size() - kWideBlank.size());
        } else {
            return;
        }
    }
}

void ConsoleRows::tell(int row, bool done) {
    if (m_listener && (done || m_partial_rows)) {
        // One text kept for the telling, so that a row told for every
        // character drawn is not a fresh string each time.
        put_row_text(row, m_told);
        m_listener(m_told, done);
    }
}

void ConsoleRows::finish() {
    if (m_active >= 0) {
        tell(m_active, true);
        m_active = -1;
    }
}

void ConsoleRows::text_drawn(Font font, int x, int y, std::string_view text) {
    if (font != Font::Console || y < kTopPx || x < 0) {
        return;
    }
    const int row = (y - kTopPx) / kCellPx;
    const int column = x / kCellPx;
    if (row >= kRows || column >= kColumns) {
        return;
    }
    if (row != m_active) {
        const int previous = m_active;
        finish();
        // Rows passed over were left empty: they are lines of their own.
        for (int r = previous + 1; previous >= 0 && r < row; ++r) {
            tell(r, true);
        }
    }
    auto& cells = m_cells[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < kColumns; ++i) {
        cells[static_cast<std::size_t>(column) + i] = text[i];
    }
    m_active = row;
    tell(row, false);
}

void ConsoleRows::area_filled(const platform::Rect& area) {
    const Cells c = whole_cells(area);
    if (c.top > c.bottom || c.left > c.right) {
        return;
    }
    if (m_active >= c.top && m_active <= c.bottom) {
        finish();
    }
    for (int r = c.top; r <= c.bottom; ++r) {
        auto& cells = m_cells[static_cast<std::size_t>(r)];
        std::fill(cells.begin() + c.left, cells.begin() + c.right + 1, '\0');
    }
}

void ConsoleRows::area_scrolled(const platform::Rect& area, int dy) {
    const Cells c = whole_cells(area);
    const int rows = dy / kCellPx;
    if (c.top > c.bottom || c.left > c.right || rows == 0) {
        return;
    }
    const bool moved = m_active >= c.top && m_active <= c.bottom;
    const int landing = m_active + rows;
    // The row being written moves with the picture; a row that is covered
    // or moved out of sight is done first.
    const bool moved_out = moved && (landing < 0 || landing >= kRows);
    const bool covered = !moved && m_active >= c.top + rows && m_active <= c.bottom + rows;
    if (moved_out || covered) {
        finish();
    }
    const auto width = static_cast<std::size_t>(c.right - c.left) + 1;
    auto copy_row = [&](int from) {
        const int to = from + rows;
        if (to >= 0 && to < kRows) {
            std::copy_n(m_cells[static_cast<std::size_t>(from)].begin() + c.left, width,
                        m_cells[static_cast<std::size_t>(to)].begin() + c.left);
        }
    };
    if (rows < 0) {
        for (int r = c.top; r <= c.bottom; ++r) {
            copy_row(r);
        }
    } else {
        for (int r = c.bottom; r >= c.top; --r) {
            copy_row(r);
        }
    }
    if (m_active >= 0 && moved) {
        m_active = landing;
    }
}

} // namespace terminal
