#pragma once
// A fresh terminal for one title-bar test: the terminal's DOS on a
// temporary store (drives D, I and J), a BIOS clock the test sets, the
// recording window system, and the title bar's state reset.

#include "dos/dos_machine.h"
#include "recording_gate.h"
#include "settings/settings.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace titlebar_test {

struct BiosTime {
    int year = 2024;
    int month = 5;
    int day = 6;
    int hour = 9;
    int minute = 5;
    int second = 0;
};

class TitleBarFixture : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // What INT 1Ah reports from now on (in BCD).
    void set_clock(const BiosTime& time);
    // Puts `bytes` in the host file of a DOS path such as "D:\SYS\userct.dat".
    void put(std::string_view dos_path, std::string_view bytes);
    std::string get(std::string_view dos_path) const;
    bool exists(std::string_view dos_path) const;
    std::filesystem::path host(std::string_view dos_path) const;

    std::filesystem::path m_root;
    terminal::Settings m_settings;
    std::unique_ptr<terminal::DosMachine> m_dos;
    RecordingGate m_gate;
};

// A settings area with the clock's 14 bytes at 0x4A8: the city code and the
// summer-time byte.
std::string settings_area(std::string_view city, char summer);
// One 41-byte city record: code, name, difference such as "-05:30", CR LF.
std::string city_record(std::string_view code, std::string_view difference);

} // namespace titlebar_test
