// Which names are devices on the terminal's DOS, and so never files on its
// drives, in archives it extracts, or in what the launcher hands to the tool.
// The devices of DOS 3.3 and later; COM5-COM9 and LPT4 came only with later
// systems and are plain names here.
//
// The tool's own file-name dialog keeps a shorter list (NUL, CON, PRN, AUX,
// COM1-COM4): it is the tool's rule for names a user types, checked on the
// tool's side, and its tests live with the dialogs.

#include "common/dos_devices.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char* name;
    bool device;
};

TEST(DosDevices, TheTerminalAndTheLauncherShareThisList) {
    const Row rows[] = {
        {"CON", true},      {"AUX", true},    {"PRN", true},     {"NUL", true},
        {"COM1", true},     {"COM2", true},   {"COM3", true},    {"COM4", true},
        {"LPT1", true},     {"LPT2", true},   {"LPT3", true},    {"CLOCK$", true},
        {"con", true},      {"Clock$", true}, {"NUL.TXT", true}, {"aux.c", true},
        {"LPT1.DAT", true}, {"NUL.", true},   {"COM5", false},   {"COM9", false},
        {"LPT4", false},    {"COM0", false},  {"COM", false},    {"CONS.TXT", false},
        {"NULL", false},    {"CLOCK", false}, {"XCON", false},   {"TXT.CON", false},
        {"", false},        {".CON", false},  {"CON ", false},   {"PRN1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(terminal::is_dos_device_name(row.name), row.device);
    }
}

} // namespace
