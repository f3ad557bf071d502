// The terminal's own video BIOS: what a program prints with nobody else
// holding INT 10h, and the mode query.

#include "bios/video.h"
#include "dos/dos_machine.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoBios, TeletypeFillsTheScreenAndModeQueryAnswers) {
    terminal::Settings settings;
    terminal::DosMachine dos("/nonexistent-store", settings, nullptr, nullptr);
    terminal::install_video_bios(dos);

    for (const char c : std::string("AB\r\nC\rD")) {
        platform::Registers regs{};
        regs.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c));
        dos.raise_interrupt(platform::interrupt::kVideo, regs);
    }
    const terminal::VideoScreen& screen = terminal::video_bios_screen();
    EXPECT_EQ(screen.row_text(0), "AB");
    EXPECT_EQ(screen.row_text(1), "D");
    EXPECT_EQ(screen.row, 1);
    EXPECT_EQ(screen.column, 1);

    platform::Registers regs{};
    regs.ax = 0x0F00;
    regs.bx = 0x0300;
    dos.raise_interrupt(platform::interrupt::kVideo, regs);
    EXPECT_EQ(regs.al(), 3);  // 80 x 25 text
    EXPECT_EQ(regs.ah(), 80); // columns
    EXPECT_EQ(regs.bh(), 0);  // page
}

} // namespace
