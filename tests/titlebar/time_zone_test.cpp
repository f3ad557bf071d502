// The chosen city's time difference from the settings area and the city
// files on the terminal's DOS, and the settings area made from the
// system's copy.

#include "fixture.h"
#include "titlebar/clock.h"

#include <optional>

namespace titlebar_test {
namespace {

// Works out the city's difference in minutes through titlebar::zone_offset(), with small files put
// under m_root, where the directories D and J stand for the terminal's drives. The settings area
// gives a city code and a summer flag, the code picks a record in one of two city files, and the
// flag adds 60 minutes. The result is kept in titlebar::clock_state, so a test that wants a new
// calculation calls reset_clock_state() after changing the files. The later tests remove the
// settings area, let it be copied from drive I, and then break that copy at different steps.
constexpr const char* kArea = "D:\\SYS\\cmsarea.dat";
constexpr const char* kSystemArea = "I:\\RAMINIT\\CMSAREA.DAT";
constexpr const char* kCities = "J:\\RAMINIT\\toshi.dat";
constexpr const char* kUserCities = "D:\\SYS\\userct.dat";

class TimeZone : public TitleBarFixture {};

// An optional without a value leaves that file out, which is not the same as an empty file;
// minutes is the expected result with the summer hour included.
struct ZoneCase {
    const char* name;
    std::optional<std::string> area; // D:\SYS\cmsarea.dat; none: missing
    std::optional<std::string> cities;
    std::optional<std::string> user_cities;
    std::int16_t minutes;
};

TEST_F(TimeZone, TheDifferenceComesFromTheChosenCityAndTheSummerHour) {
    const std::string terminal_cities = city_record("001", "+00:00") +
                                        city_record("005", "-05:30") +
                                        city_record("901", "+01:00") + city_record("010", "+10:45");
    // City 901 is in both files with different values, so -135 (2 * 60 + 15, negative) can only
    // come from the user's file. Record 902 has minutes beyond 59, which are taken as they stand:
    // 99 * 60 + 99 + 60 = 6099.
    const std::string user_cities = city_record("901", "-02:15") + city_record("902", "+99:99");
    // Signs and summer hour traced: -05:30 gives -(5 * 60 + 30) = -330, and +10:45 in summer gives
    // 645 + 60 = 705. An area that ends after "00" still matches a record whose code is "00" and a
    // zero byte, so the absent third byte counts as zero. An area of 0x100 bytes full of '1' gives
    // 0, so a flag that lies past the end adds no hour.
    const ZoneCase cases[] = {
        {"a city behind", settings_area("005", '0'), terminal_cities, user_cities, -330},
        {"a city ahead in summer", settings_area("010", '1'), terminal_cities, user_cities, 705},
        {"a user's city", settings_area("901", '0'), terminal_cities, user_cities, -135},
        {"the largest difference", settings_area("902", '1'), terminal_cities, user_cities, 6099},
        {"a user's city only in the terminal's file", settings_area("901", '0'), terminal_cities,
         city_record("902", "+01:00"), 0},
        {"no city, summer time", settings_area("", '1'), terminal_cities, user_cities, 60},
        {"an unknown city", settings_area("777", '1'), terminal_cities, user_cities, 60},
        {"no city file", settings_area("005", '0'), std::nullopt, user_cities, 0},
        {"no user city file", settings_area("901", '1'), terminal_cities, std::nullopt, 60},
        {"no settings area at all", std::nullopt, terminal_cities, user_cities, 0},
        {"a settings area that ends inside the city code", std::string(0x4A8, '\0') + "00",
         city_record(std::string("00\0", 3), "+03:00"), std::nullopt, 180},
        {"a settings area that ends before the clock's bytes", std::string(0x100, '1'),
         terminal_cities, user_cities, 0},
        {"a last record cut short", settings_area("005", '0'),
         city_record("001", "+00:00") + city_record("005", "-05:30").substr(0, 40), std::nullopt,
         0},
        {"digits that are none", settings_area("005", '0'), city_record("005", "-0x:30"),
         std::nullopt, 0},
        {"a sign that is no minus", settings_area("005", '0'), city_record("005", "?05:30"),
         std::nullopt, 330},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both drives are emptied first; otherwise a file from the case before would stand in for
        // one this case leaves out.
        std::filesystem::remove_all(m_root / "D");
        std::filesystem::remove_all(m_root / "J");
        std::filesystem::create_directories(m_root / "D/SYS");
        std::filesystem::create_directories(m_root / "J/RAMINIT");
        if (c.area) {
            put(kArea, *c.area);
        }
        if (c.cities) {
            put(kCities, *c.cities);
        }
        if (c.user_cities) {
            put(kUserCities, *c.user_cities);
        }
        // Without this the first case's -330 would be returned for all the later ones.
        titlebar::reset_clock_state();
        EXPECT_EQ(titlebar::zone_offset(), c.minutes);
        EXPECT_EQ(m_dos->open_file_count(), 0U);
    }
}

TEST_F(TimeZone, TheDifferenceIsWorkedOutOnceAndKept) {
    put(kArea, settings_area("005", '1'));
    put(kCities, city_record("005", "-05:30"));
    EXPECT_EQ(titlebar::zone_offset(), -270);
    // With the city file gone and the code blank, a second calculation would give 0, so -270 (-330
    // + 60) shows that the kept value is used.
    std::filesystem::remove_all(m_root / "J");
    put(kArea, settings_area("", '0'));
    EXPECT_EQ(titlebar::zone_offset(), -270) << "the summer hour is not added twice";
    EXPECT_EQ(titlebar::clock_state.zone_offset_known, 1);
}

TEST_F(TimeZone, AMissingSettingsAreaIsCopiedFromTheSystemsCopy) {
    // Three blocks of 512 bytes and a part: every byte must arrive.
    std::string system = settings_area("005", '0');
    // Pads to 1700 bytes, which is 3 * 512 + 164. The subtraction is unsigned, so the settings
    // area must not be longer than 1700 bytes.
    system += std::string(1700 - system.size(), 'x');
    for (std::size_t i = 0; i < system.size(); i += 7) {
        // The letters repeat after 182 bytes, which does not divide 512, so a block written twice
        // or in the wrong place shows in the comparison.
        system[i] = static_cast<char>('a' + i % 26);
    }
    // Written after the pattern, so that city 005 at 0x4A8 and the '0' behind it decide the result
    // whatever step the pattern uses.
    system.replace(0x4A8, 4, "0050");
    put(kSystemArea, system);
    put(kCities, city_record("005", "-05:30"));
    std::filesystem::remove_all(m_root / "D/SYS"); // made again on the way
    EXPECT_EQ(titlebar::zone_offset(), -330);
    EXPECT_EQ(get(kArea), system);
    EXPECT_EQ(m_dos->open_file_count(), 0U);

    // A system copy of exactly two blocks.
    std::filesystem::remove(m_dos->host_path(kArea));
    put(kSystemArea, system.substr(0, 1024));
    // Called directly because 1024 bytes end before the city code at 0x4A8 (1192). The caller gets
    // an open handle and has to close it.
    const std::int32_t handle = titlebar::open_settings_area();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(m_dos->close(static_cast<platform::FileHandle>(handle)), 0);
    EXPECT_EQ(get(kArea), system.substr(0, 1024));
}

TEST_F(TimeZone, ASettingsAreaThatCannotBeMadeLeavesNoHalfFile) {
    struct Case {
        const char* name;
        terminal::DosFault fault;
        bool exhaust_memory;
    };
    terminal::DosFault write_fails;
    write_fails.call = terminal::DosCall::Write;
    // The second write fails when the first block is already in the new file, so the part file has
    // to be removed again.
    write_fails.nth = 2;
    write_fails.drive = 'D';
    terminal::DosFault read_fails;
    read_fails.call = terminal::DosCall::Read;
    read_fails.nth = 2;
    read_fails.drive = 'I';
    terminal::DosFault create_fails;
    create_fails.call = terminal::DosCall::Create;
    create_fails.drive = 'D';
    const Case cases[] = {
        {"a write fails", write_fails, false},
        {"a read fails", read_fails, false},
        {"the file cannot be made", create_fails, false},
        {"no memory for the copy", {}, true},
    };
    // The 600 extra bytes make the file longer than one block of 512, so that a second read and a
    // second write take place.
    put(kSystemArea, settings_area("005", '1') + std::string(600, 'x'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dos->clear_faults();
        if (c.exhaust_memory) {
            m_dos->exhaust_memory(true);
        } else {
            m_dos->inject_fault(c.fault);
        }
        titlebar::reset_clock_state();
        // The system copy has the summer flag set; had its bytes been used, the hour would show
        // here instead of 0.
        EXPECT_EQ(titlebar::zone_offset(), 0);
        m_dos->exhaust_memory(false);
        m_dos->clear_faults();
        EXPECT_FALSE(exists(kArea));
        EXPECT_EQ(m_dos->open_file_count(), 0U);
    }
    std::filesystem::remove(m_dos->host_path(kSystemArea));
    // The source is missing here, and the check below wants no empty target left behind.
    EXPECT_EQ(titlebar::open_settings_area(), -1) << "no system copy";
    EXPECT_FALSE(exists(kArea));
}

} // namespace
} // namespace titlebar_test
