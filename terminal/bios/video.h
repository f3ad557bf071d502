#pragma once
// The terminal's video BIOS (INT 10h): a plain 80 x 25 text screen that
// takes teletype output, cursor moves, scrolls and mode queries. Programs
// print through whatever handler the vector holds; this is the one it holds
// when nobody has taken it over, and tests can read what reached it.

#include "platform/dos.h"

#include <string>

namespace terminal {

struct VideoScreen {
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;
    char cells[kRows][kColumns]{};
    int row = 0;
    int column = 0;

    // Row r without its trailing blanks.
    std::string row_text(int r) const;
    void clear();
};

// Sets INT 10h of `dos` to the default handler, on a cleared screen.
void install_video_bios(platform::Dos& dos);

void video_bios_handler(platform::Registers& regs);

// The screen the default handler draws on (one for the process).
VideoScreen& video_bios_screen();

} // namespace terminal
