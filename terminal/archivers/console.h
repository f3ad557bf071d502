#pragma once
// What the archivers print. Text goes to a DOS handle (the console unless
// redirected) one row at a time. A progress row begins with its letter and
// is rewritten after a lone CR as the work goes on; the terminal's console
// folds such rows into one, so each file keeps a single live row.

#include "platform/dos.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal::archivers {

class Console {
public:
    Console(platform::Dos& dos, platform::FileHandle handle) : m_dos(dos), m_handle(handle) {}

    void write(std::string_view bytes);
    // The text and CR LF.
    void line(std::string_view text);

private:
    platform::Dos& m_dos;
    platform::FileHandle m_handle;
};

// One file's row: "F NAME.EXT   ....ooo" while it is worked on, written
// only while work remains; the result row ends it in any case.
class ProgressRow {
public:
    // `total` 0: the size is unknown (or nothing to do).
    ProgressRow(Console& console, char letter, std::string_view name, std::uint64_t total);
    void update(std::uint64_t done);
    // Compression rows end in a row beginning with "=", which the console
    // folds into the live row.
    void finish_frozen(std::string_view result);
    // Extraction rows are overwritten in place (LF returns to the row's
    // start) with a row that does not fold into the next file's row.
    void finish_melted(std::string_view result);

private:
    std::string row(char letter, std::string_view tail) const;

    Console& m_console;
    char m_letter;
    std::string m_name;
    std::uint64_t m_total;
    unsigned m_width;
    unsigned m_shown = 0;
    bool m_started = false;
};

std::string percent_text(std::uint64_t part, std::uint64_t whole);

} // namespace terminal::archivers
