/*
 * Prints text and per-file progress rows to a DOS handle. A ProgressRow scales its bar to the file
 * size, update() rewrites the row only when more marks are due, and one of the two finish calls
 * ends it with a result. A failed write is dropped without telling the caller.
 */
#include "archivers/console.h"

#include <algorithm>
#include <cstdio>

namespace terminal::archivers {

namespace {

constexpr unsigned kMaxBar = 40;
constexpr std::uint64_t kBytesPerMark = 4096;
constexpr std::size_t kNameColumns = 12;

} // namespace

void Console::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // The count DOS takes is 16 bits wide, so long text goes out in parts: 70000 bytes make
        // 61440 and 8560. A short write continues from where it stopped.
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size(), 0xF000));
        std::uint16_t done = 0;
        if (m_dos.write(m_handle, bytes.data(), n, done) != 0 || done == 0) {
            return; // nowhere to print: the work goes on
        }
        bytes.remove_prefix(done);
    }
}

void Console::line(std::string_view text) {
    std::string s(text);
    s += "\r\n";
    write(s);
}

// The bar has one mark per 4096 bytes, rounded up and held between 1 and 40: 10000 bytes get 3
// marks, 200000 get 40 instead of 49, and a total of 0 gets 1.
ProgressRow::ProgressRow(Console& console, char letter, std::string_view name, std::uint64_t total)
    : m_console(console), m_letter(letter), m_name(name), m_total(total),
      m_width(static_cast<unsigned>(
          std::clamp<std::uint64_t>((total + kBytesPerMark - 1) / kBytesPerMark, 1, kMaxBar))) {
    if (m_name.size() < kNameColumns) {
        m_name.resize(kNameColumns, ' ');
    }
}

std::string ProgressRow::row(char letter, std::string_view tail) const {
    std::string s;
    s += letter;
    s += ' ';
    s += m_name;
    s += ' ';
    s += tail;
    return s;
}

void ProgressRow::update(std::uint64_t done) {
    // Every row written costs the console a row of drawing (and a scroll at
    // the bottom): a row whose work is over waits for its result row.
    if (m_total != 0 && done >= m_total) {
        return;
    }
    const auto marks = static_cast<unsigned>(
        m_total == 0 ? m_width : std::min<std::uint64_t>(m_width, done * m_width / m_total));
    // With 10000 bytes and 3 marks, 4096 done gives 1 mark and 5000 gives 1 again, so the second
    // call prints nothing. The first row is printed even with 0 marks.
    if (m_started && marks <= m_shown) {
        return;
    }
    m_shown = marks;
    std::string bar(m_shown, 'o');
    bar.resize(m_width, '.');
    std::string text = m_started ? "\r" : "";
    text += row(m_letter, bar);
    m_console.write(text);
    m_started = true;
}

void ProgressRow::finish_frozen(std::string_view result) {
    std::string s = row('=', result);
    // Padded to the live row's length so that no marks of the bar remain after a short result.
    s.resize(std::max(s.size(), row(m_letter, std::string(m_width, '.')).size()), ' ');
    std::string text = m_started ? "\r" : "";
    text += s;
    text += "\r\n";
    m_console.write(text);
}

void ProgressRow::finish_melted(std::string_view result) {
    std::string s = row(' ', result);
    s.resize(std::max(s.size(), row(m_letter, std::string(m_width, '.')).size()), ' ');
    std::string text = m_started ? "\n" : "";
    text += s;
    text += "\r\n";
    m_console.write(text);
}

std::string percent_text(std::uint64_t part, std::uint64_t whole) {
    char buf[16];
    // A whole of 0 counts as 100%, 1 of 3 gives " 33%", and the cap of 999 holds the text at four
    // characters.
    const unsigned pct =
        whole == 0 ? 100U : static_cast<unsigned>(std::min<std::uint64_t>(999, part * 100 / whole));
    std::snprintf(buf, sizeof buf, "%3u%%", pct);
    return buf;
}

} // namespace terminal::archivers
