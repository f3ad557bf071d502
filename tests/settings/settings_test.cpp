// terminal.conf's drive images: which drives may be one, what a bad line
// says, and the value written back as it was read.

#include "settings/settings.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(DriveImages, OnlyTheCardAndTheMainUnitCanBeAnImage) {
    struct Row {
        const char* line;
        const char* a; // null: the line is refused
        const char* d;
    };
    const Row rows[] = {
        {"drive_a_image = card.img", "card.img", ""},
        {"drive_D_image = /srv/cards/main unit.img", "", "/srv/cards/main unit.img"},
        {"drive_a_image =   ../cards/a.img  ", "../cards/a.img", ""},
        {"drive_a_image =", nullptr, nullptr},
        {"drive_i_image = sys.img", nullptr, nullptr},
        {"drive_j_image = sys.img", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const terminal::SettingsResult r = terminal::parse_settings(row.line);
        if (row.a == nullptr) {
            EXPECT_FALSE(r.settings);
            EXPECT_NE(r.error.find("line 1"), std::string::npos) << r.error;
            continue;
        }
        ASSERT_TRUE(r.settings) << r.error;
        EXPECT_EQ(r.settings->drive_a_image, row.a);
        EXPECT_EQ(r.settings->drive_d_image, row.d);
        // Written and read again, it is the same.
        const terminal::SettingsResult again =
            terminal::parse_settings(terminal::format_settings(*r.settings));
        ASSERT_TRUE(again.settings) << again.error;
        EXPECT_EQ(again.settings->drive_a_image, row.a);
        EXPECT_EQ(again.settings->drive_d_image, row.d);
    }
    const std::string plain = terminal::format_settings(terminal::Settings{});
    EXPECT_EQ(plain.find("_image"), std::string::npos) << "a folder store names no image";
}

} // namespace
