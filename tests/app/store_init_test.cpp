// `zorvelt store init DIR`: the layout of a fresh store, its settings read
// back, and the refusal of a folder that holds something.

#include "dos/fat_host.h"
#include "launcher.h"
#include "programs/program.h"
#include "settings/settings.h"
#include "test_support/host_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Makes terminal stores with StoreInit and checks them from outside: the settings are loaded back,
// the information files are taken apart byte by byte, and card images are examined with mtools and
// fsck.fat. The fixture only clears a path in the temporary folder; each test then calls init() or
// init_image() with the folder, sizes or image it wants. Refusals are checked for their exit
// status and message and for what they leave on disk. The fixture's streams gather the output of
// successive calls, so loops empty m_err before each one. read_file gives an empty string for a
// file that cannot be opened.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Unlike a fixture that prepares a store, this one leaves m_root absent, because making the folder
// is part of what is tested. Tests that need it to exist create it themselves.
class StoreInit : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() /
                 ("zorvelt-store-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        fs::remove_all(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Runs StoreInit on dir and returns its exit status. Sizes are passed as the text a user would
    // type, so parsing them is tested too; an empty string leaves a drive at its default size.
    int init(const fs::path& dir, const std::string& main_unit_size = {},
             const std::string& card_size = {}) {
        app::Request r;
        r.command = app::Command::StoreInit;
        r.init_dir = dir.string();
        r.main_unit_size = main_unit_size;
        r.card_size = card_size;
        return app::run_request(r, app::Launch{}, m_out, m_err);
    }
    // Runs StoreInit with an image file as the card. With new_bytes 0 the image must already be
    // there and is used; any other value asks for a new image of that size, and a file already at
    // that path is then an error.
    int init_image(const fs::path& dir, const fs::path& card_image, std::uint64_t new_bytes = 0) {
        app::Request r;
        r.command = app::Command::StoreInit;
        r.init_dir = dir.string();
        r.card_image = card_image.string();
        r.card_image_bytes = new_bytes;
        return app::run_request(r, app::Launch{}, m_out, m_err);
    }

    fs::path m_root;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(StoreInit, MakesTheDrivesProgramsAndSettings) {
    ASSERT_EQ(init(m_root), 0) << m_err.str();

    const auto settings = terminal::load_settings(m_root / "terminal.conf");
    // An ASSERT, because the lines below read through the optional settings; its message shows why
    // loading failed.
    ASSERT_TRUE(settings.settings) << settings.error;
    // The expected sizes come from a default Settings object, so the test follows a change of the
    // defaults and checks only that they survive being written and read back.
    const terminal::Settings defaults;
    EXPECT_EQ(settings.settings->card, defaults.card);
    EXPECT_EQ(settings.settings->comspec, "I:\\COMMAND.COM");
    EXPECT_EQ(settings.settings->drive_d.capacity_bytes, defaults.drive_d.capacity_bytes);
    EXPECT_EQ(settings.settings->drive_a.cluster_bytes, defaults.drive_a.cluster_bytes);

    // Each program file holds a marker that names the program it stands for. The table pairs the
    // file on its drive with the name parse_marker must find, so a file in the right place with
    // the wrong marker fails as well.
    const std::pair<const char*, const char*> programs[] = {
        {"D/DATA/ZORVELT/ZORVELT.EXE", "ZORVELT"},
        {"D/DATA/ZORVELT/LHA.EXE", "LHA"},
        {"D/DATA/ZORVELT/PKZIP.EXE", "PKZIP"},
        {"D/DATA/ZORVELT/PKUNZIP.EXE", "PKUNZIP"},
        {"D/DATA/ZORVELT/UUEX.EXE", "UUEX"},
        {"D/DATA/ZORVELT/UUDX.EXE", "UUDX"},
        {"I/COMMAND.COM", "COMMAND"},
        {"I/AP/MAIL.EXE", "MAIL"},
        {"J/AP/ADDIN.EXE", "ADDIN"},
    };
    for (auto [file, name] : programs) {
        SCOPED_TRACE(file);
        EXPECT_EQ(terminal::parse_marker(read_file(m_root / file)), std::string(name));
    }
    EXPECT_TRUE(fs::is_directory(m_root / "A/DATA"));
    EXPECT_FALSE(fs::exists(m_root / "D/SYS/FIL_TOOL.SYS")) << "nothing is registered yet";
    EXPECT_NE(m_out.str().find(m_root.string()), std::string::npos);
}

TEST_F(StoreInit, TheClockFindsTheChosenCity) {
    ASSERT_EQ(init(m_root), 0) << m_err.str();
    // The same area is kept on two drives, and both copies must name a city that the list knows.
    for (const char* area : {"D/SYS/cmsarea.dat", "I/RAMINIT/CMSAREA.DAT"}) {
        SCOPED_TRACE(area);
        const std::string bytes = read_file(m_root / area);
        // Checked before the area is read: substr throws if it starts past the end, and the byte
        // after the three-character code must exist too.
        ASSERT_GE(bytes.size(), 0x4A8U + 14U);
        const std::string city = bytes.substr(0x4A8, 3);
        EXPECT_NE(city[0], '\0');
        EXPECT_NE(bytes[0x4A8 + 3], '1') << "no summer hour";
        const std::string cities = read_file(m_root / "J/RAMINIT/toshi.dat");
        // The city list is a row of 41-byte records without a header. An empty file would pass
        // this check, but then no city is found and the test fails below.
        ASSERT_EQ(cities.size() % 41, 0U);
        bool found = false;
        for (std::size_t at = 0; at < cities.size(); at += 41) {
            // A record starts with the city's three-character code. The two digits at offset 34
            // and the two at offset 37 give the time difference, which has to be 00 for both.
            if (cities.substr(at, 3) == city) {
                found = true;
                EXPECT_EQ(cities.substr(at + 34, 2), "00");
                EXPECT_EQ(cities.substr(at + 37, 2), "00") << "the home city has no difference";
            }
        }
        EXPECT_TRUE(found);
    }
    const std::string user = read_file(m_root / "D/SYS/userct.dat");
    ASSERT_EQ(user.size() % 41, 0U);
    // With an empty file, user[0] is the terminating NUL and not '9', so this also shows that
    // there is at least one user city.
    EXPECT_EQ(user[0], '9') << "user cities have codes beginning with 9";
}

// Reads four bytes at the given offset as a little-endian number: 03 00 00 00 gives 3. Each char
// goes through uint8_t first, as a signed char of 0x80 or more would otherwise fill the upper bits
// with ones. The caller must have checked that four bytes are there.
std::uint32_t u32_at(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + i])) << (8 * i);
    }
    return v;
}

// Fields have a fixed width and are padded after a NUL. If the field is full and has no NUL, find
// returns npos and the whole field is kept.
std::string cut_at_nul(const std::string& field) {
    return field.substr(0, field.find('\0'));
}

// The information files as the terminal lays them out: an 8-byte header
// (magic, count), then 13-byte folder or 75-byte document records.
TEST_F(StoreInit, RegistersTheSampleFoldersAndDocuments) {
    ASSERT_EQ(init(m_root), 0) << m_err.str();

    const std::string folders = read_file(m_root / "D/DATA/DATAINFO.SYS");
    ASSERT_GE(folders.size(), 8U);
    EXPECT_EQ(folders.substr(0, 4), "AFCD");
    const std::uint32_t folder_count = u32_at(folders, 4);
    // The length must be exactly the header plus the counted records: five folders make 8 + 5 * 13
    // = 73 bytes. Only then are the offsets in the loop below within the file.
    ASSERT_EQ(folders.size(), 8 + 13 * folder_count);
    std::set<std::string> names;
    for (std::uint32_t i = 0; i < folder_count; ++i) {
        names.insert(cut_at_nul(folders.substr(8 + 13 * i, 13)));
    }
    // Shift-JIS of 送信BOX, 受信BOX and システム (iconv CP932).
    for (const char* folder : {"MAIL",
                               "\x91\x97\x90\x4D"
                               "BOX",
                               "\x8E\xF3\x90\x4D"
                               "BOX",
                               "\x83\x56\x83\x58\x83\x65\x83\x80"}) {
        EXPECT_EQ(names.count(folder), 1U) << folder;
    }
    for (const char* empty : {"D/DATA/送信BOX/DIRINFO.SYS", "D/DATA/受信BOX/DIRINFO.SYS",
                              "D/DATA/システム/DIRINFO.SYS"}) {
        // The length 8 is given because the text holds NULs; without it the string would end after
        // "AFCH" and the zero count would not be compared.
        EXPECT_EQ(read_file(m_root / empty), std::string("AFCH\0\0\0\0", 8)) << empty;
    }
    EXPECT_EQ(read_file(m_root / "A/DATA/DATAINFO.SYS"), std::string("AFCD\0\0\0\0", 8));
    // Every listed folder has its lists, the tool's own too, so that the
    // first job finds the store in step and has none to make.
    EXPECT_EQ(names.count("ZORVELT"), 1U);
    for (const char* folder : {"MAIL", "ZORVELT", "送信BOX", "受信BOX", "システム"}) {
        for (const char* list : {"DIRINFO.SYS", "ADRINFO.SYS"}) {
            // The names are UTF-8 in this source, and going through u8string tells the path so
            // instead of leaving it to the locale.
            EXPECT_TRUE(fs::is_regular_file(
                m_root / "D/DATA" /
                fs::path(std::u8string(reinterpret_cast<const char8_t*>(folder))) / list))
                << folder << "/" << list;
        }
    }

    const std::string documents = read_file(m_root / "D/DATA/MAIL/DIRINFO.SYS");
    ASSERT_GE(documents.size(), 8U);
    EXPECT_EQ(documents.substr(0, 4), "AFCH");
    const std::uint32_t count = u32_at(documents, 4);
    ASSERT_EQ(documents.size(), 8 + 75 * count);
    std::map<std::string, std::string> titles;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Within a document record the name takes bytes 0 to 12 and the title bytes 13 to 43, both
        // ended by a NUL if shorter; byte 70 holds the attributes, 0 for a plain document.
        const std::string record = documents.substr(8 + 75 * i, 75);
        titles[cut_at_nul(record.substr(0, 13))] = cut_at_nul(record.substr(13, 31));
        EXPECT_EQ(record[70], 0) << "not hidden";
    }
    ASSERT_EQ(titles.size(), 3U);
    std::map<std::string, std::string> kinds;
    for (const auto& [name, title] : titles) {
        // The part after the dot: in NOTE.TXT the dot is at 4, so the extension starts at 5. Two
        // documents of one kind would overwrite each other here, and the count of three kinds
        // below would fail.
        const std::string extension = name.substr(name.find('.') + 1);
        kinds[extension] = name;
        EXPECT_FALSE(title.empty()) << name;
        EXPECT_NE(title.front(), '(') << name << " has a title of its own";
        EXPECT_TRUE(fs::exists(m_root / "D/DATA/MAIL" / name)) << name;
    }
    ASSERT_EQ(kinds.size(), 3U);
    // An ASSERT, because kinds[...] below would otherwise insert an empty name for a missing kind
    // and read the folder itself as a file.
    ASSERT_TRUE(kinds.count("TXT") && kinds.count("UST") && kinds.count("MEM"));
    // The titles of UST and MEM documents are those inside the files.
    const std::string ust = read_file(m_root / "D/DATA/MAIL" / kinds["UST"]);
    // The title lies at offset 12 in a UST file and at offset 1 in a MEM file, 30 bytes in both.
    // It has to equal the one in the list, or a rebuild of the list from the files would change
    // the titles.
    EXPECT_EQ(cut_at_nul(ust.substr(12, 30)), titles[kinds["UST"]]);
    const std::string mem = read_file(m_root / "D/DATA/MAIL" / kinds["MEM"]);
    EXPECT_EQ(cut_at_nul(mem.substr(1, 30)), titles[kinds["MEM"]]);
    EXPECT_FALSE(read_file(m_root / "D/DATA/ZORVELT/ZORVELT.UHP").empty()) << "the help text";
}

TEST_F(StoreInit, RefusesAFolderThatHoldsSomething) {
    fs::create_directories(m_root);
    std::ofstream(m_root / "keep.txt") << "mine";
    // The refusal must come before anything is written: the user's file keeps its content and no
    // settings file appears beside it.
    EXPECT_EQ(init(m_root), 2);
    EXPECT_NE(m_err.str().find("not empty"), std::string::npos) << m_err.str();
    EXPECT_EQ(read_file(m_root / "keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(m_root / "terminal.conf"));

    fs::create_directories(m_root / "empty");
    EXPECT_EQ(init(m_root / "empty"), 0) << "an empty folder is fine";
}

// Room to grow: each drive's capacity from the command line, with clusters
// large enough that DOS's 16-bit cluster count covers the drive; a size no
// drive can report is refused before anything is made.
TEST_F(StoreInit, TakesEachDrivesCapacity) {
    // One command line and what it must lead to. A main_unit_bytes of 0 marks a refused row, so
    // the other numbers of that row are not looked at.
    struct Case {
        const char* main_unit;
        const char* card;
        std::uint32_t main_unit_bytes; // 0: refused
        std::uint16_t main_unit_cluster;
        std::uint32_t card_bytes;
        std::uint16_t card_cluster;
    };
    // DOS reports at most 65535 clusters. 64M in clusters of 2048 bytes makes 32768, which fits;
    // 128M would make 65536, one too many, so the cluster doubles to 4096. 1G needs 32768-byte
    // clusters for the same reason, and 2047M in those makes 65504, close to the limit.
    const Case cases[] = {
        {"", "", 8U << 20, 2048, 4U << 20, 2048}, // the device's own sizes
        {"64M", "512k", 64U << 20, 2048, 512U << 10, 2048},
        {"128M", "1G", 128U << 20, 4096, 1U << 30, 32768},
        {"2047M", "4096", 2047U << 20, 32768, 4096, 2048},
        {"2048M", "", 0, 0, 0, 0}, // 65536 clusters of 32 KiB
        {"2G", "", 0, 0, 0, 0},
        {"", "100", 0, 0, 0, 0}, // less than a sector
        {"12X", "", 0, 0, 0, 0},
        {"M", "", 0, 0, 0, 0},
        {"-1", "", 0, 0, 0, 0},
        {"", "99999999999999999999", 0, 0, 0, 0},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("main unit \"") + c.main_unit + "\", card \"" + c.card + "\"");
        // Each row gets a folder of its own, since init refuses one that holds something.
        const fs::path dir = m_root / std::to_string(made++);
        m_err.str("");
        const int status = init(dir, c.main_unit, c.card);
        if (c.main_unit_bytes == 0) {
            EXPECT_EQ(status, 2);
            // The message must name the option at fault. A refused row sets only one of the two
            // sizes, so whichever is not empty is the one to blame.
            EXPECT_NE(m_err.str().find(c.main_unit[0] != '\0' ? "--main-unit-size" : "--card-size"),
                      std::string::npos)
                << m_err.str();
            EXPECT_FALSE(fs::exists(dir)) << "nothing is made";
            continue;
        }
        ASSERT_EQ(status, 0) << m_err.str();
        const auto settings = terminal::load_settings(dir / "terminal.conf");
        ASSERT_TRUE(settings.settings) << settings.error;
        EXPECT_EQ(settings.settings->drive_d.capacity_bytes, c.main_unit_bytes);
        EXPECT_EQ(settings.settings->drive_d.cluster_bytes, c.main_unit_cluster);
        EXPECT_EQ(settings.settings->drive_a.capacity_bytes, c.card_bytes);
        EXPECT_EQ(settings.settings->drive_a.cluster_bytes, c.card_cluster);
    }
}

// "host": the free space of the file system the store is made on, as much
// of it as a drive can report.
TEST_F(StoreInit, HostSizeIsTheHostsFreeSpace) {
    // The folder has to exist before fs::space can be asked about it. The store is then made
    // inside it, on the same file system.
    fs::create_directories(m_root);
    const fs::space_info space = fs::space(m_root);
    ASSERT_EQ(init(m_root / "store", "host"), 0) << m_err.str();
    const auto settings = terminal::load_settings(m_root / "store" / "terminal.conf");
    ASSERT_TRUE(settings.settings) << settings.error;
    // The free space is cut at the largest size a drive may have, so on a host with much room the
    // expected value is that limit and not the real free space.
    const std::uint64_t expected =
        std::min<std::uint64_t>(space.available, terminal::kLargestDriveBytes);
    const std::uint64_t got = settings.settings->drive_d.capacity_bytes;
    // Other programs write meanwhile: within 64 MiB of what was free.
    EXPECT_LE(got, expected + (64U << 20));
    // The margin is added on the left and not subtracted on the right, because the numbers are
    // unsigned and expected - 64 MiB would wrap round on a nearly full disk.
    EXPECT_GE(got + (64U << 20), expected);
    EXPECT_LE(got / settings.settings->drive_d.cluster_bytes, 0xFFFFU);
}

// Runs one mtools command on an image and returns what it printed. MTOOLSRC points away from the
// user's own configuration, and stderr is joined to the output, so a failure returns its reason
// behind "<failed>". The image's path stands in single quotes for the shell and must hold none
// itself.
std::string mtools(const std::string& command, const fs::path& image, const std::string& args) {
    const test_support::HostRun r =
        test_support::run_host("MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + command + " -i '" +
                               image.string() + "' " + args + " 2>&1");
    return r.status == 0 ? r.output : "<failed> " + r.output;
}

TEST_F(StoreInit, MakesTheCardAnImageOrUsesOneAsItIs) {
    // A new image in the store, named relative to it.
    const fs::path store = m_root / "new";
    // The path is given in full, inside a store that does not exist yet. The settings must keep
    // only "card.img", so the image is still found when the store is moved.
    ASSERT_EQ(init_image(store, store / "card.img", 4U << 20), 0) << m_err.str();
    auto settings = terminal::load_settings(store / "terminal.conf");
    ASSERT_TRUE(settings.settings) << settings.error;
    EXPECT_EQ(settings.settings->drive_a_image, "card.img");
    EXPECT_FALSE(fs::exists(store / "A")) << "no card folder beside the image";
    EXPECT_EQ(fs::file_size(store / "card.img"), 4U << 20);
    // With -n fsck.fat only checks and changes nothing; status 0 means that it found no errors in
    // the new volume.
    EXPECT_EQ(test_support::host_status("fsck.fat -n '" + (store / "card.img").string() + "'"), 0);
    EXPECT_NE(mtools("mdir -b", store / "card.img", "::/DATA").find("DATAINFO.SYS"),
              std::string::npos);

    // An image made elsewhere keeps its label and files and gets A:\DATA.
    const fs::path image = m_root / "old.img";
    // Makes a floppy-sized volume of 1440 blocks of 1 KiB with a label of its own. The label and
    // the memo copied in next show later that the image was used as it is and not formatted again.
    ASSERT_EQ(
        test_support::host_status("mkfs.fat -C -n MYCARD '" + image.string() + "' 1440 >/dev/null"),
        0);
    std::ofstream(m_root / "memo") << "a memo";
    ASSERT_EQ(mtools("mcopy", image, "'" + (m_root / "memo").string() + "' ::/MEMO.TXT"), "");
    const fs::path other = m_root / "other";
    ASSERT_EQ(init_image(other, image), 0) << m_err.str();
    settings = terminal::load_settings(other / "terminal.conf");
    ASSERT_TRUE(settings.settings) << settings.error;
    // An image outside the store is kept with its full path. Both sides are compared in canonical
    // form, as the temporary folder may be reached through a symbolic link.
    EXPECT_EQ(fs::path(settings.settings->drive_a_image), fs::weakly_canonical(image));
    EXPECT_EQ(mtools("mtype", image, "::/MEMO.TXT"), "a memo");
    EXPECT_NE(mtools("mlabel -s", image, "::").find("MYCARD"), std::string::npos);
    EXPECT_NE(mtools("mdir -b", image, "::/DATA").find("DATAINFO.SYS"), std::string::npos);
    // Adding DATA to a volume made by another tool must leave its tables consistent, so the image
    // is checked again after the change.
    EXPECT_EQ(test_support::host_status("fsck.fat -n '" + image.string() + "'"), 0);

    // A second run on the image is refused while one holds it.
    {
        std::string error;
        // Opens the image in this process as a running terminal would and keeps it open to the end
        // of the block. The listing must then stop with the "in use" message, before it looks for
        // the folder X, which does not exist.
        const auto held = terminal::dos::open_fat_host(image, {}, error);
        ASSERT_TRUE(held) << error;
        app::Request r;
        r.command = app::Command::StoreList;
        r.store = other.string();
        r.folder = "A:\\DATA\\X";
        EXPECT_EQ(app::run_request(r, app::Launch{}, m_out, m_err), 1);
        EXPECT_NE(m_err.str().find("in use by another run"), std::string::npos) << m_err.str();
    }
}

TEST_F(StoreInit, RefusesACardImageItCannotUseAndMakesNothing) {
    fs::create_directories(m_root);
    const fs::path image = m_root / "card.img";
    ASSERT_EQ(test_support::host_status("mkfs.fat -C '" + image.string() + "' 1440 >/dev/null"), 0);
    // The image's bytes before the refused runs. They are compared once after all rows, so a
    // change made by any of them shows.
    const std::string before = read_file(image);
    // One refused request: the image named, the size asked for (0 to use the image as it is) and a
    // piece of the message expected.
    struct Row {
        const char* why;
        fs::path image;
        std::uint64_t bytes;
        const char* said;
    };
    const Row rows[] = {
        {"an image to make is there", image, 1U << 20, "exists"},
        {"an image to use is not there", m_root / "none.img", 0, "there is no image"},
        {"too small to be a volume", m_root / "tiny.img", 1000, "at least 64 KB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        m_err.str("");
        EXPECT_EQ(init_image(m_root / "store", row.image, row.bytes), 2);
        EXPECT_NE(m_err.str().find(row.said), std::string::npos) << m_err.str();
        // Refused before the store's folder is made, so the rows can share one path without
        // clearing it.
        EXPECT_FALSE(fs::exists(m_root / "store"));
    }
    EXPECT_EQ(read_file(image), before);
    EXPECT_FALSE(fs::exists(m_root / "tiny.img"));
}

} // namespace

// A card image that passes the first checks but cannot be used once the
// store's folders are made: nothing of the store is left behind (a folder
// that was empty stays empty), the image is as it was, and the same command
// works once the image is mended.
TEST_F(StoreInit, AFailedInitWithACardImageLeavesNothingAndCanBeRetried) {
    fs::create_directories(m_root);
    const fs::path image = m_root / "card.img";
    // One way to make the image unusable: spoil puts the bad file in place, and said is a part of
    // the message that must come of it.
    struct Row {
        const char* why;
        std::function<void()> spoil;
        const char* said;
    };
    const std::vector<Row> rows = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(image.c_str(), 0600), 0); }, "card's image"},
        {"no boot sector",
         [&] { std::ofstream(image, std::ios::binary) << std::string(65536, 'x'); },
         "card's image"},
        {"a damaged volume",
         [&] {
             ASSERT_EQ(
                 test_support::host_status("mkfs.fat -C '" + image.string() + "' 1440 >/dev/null"),
                 0);
             // Cluster 2 points to itself in the first FAT copy only.
             std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
             // The first FAT starts after one 512-byte boot sector. Entries have 12 bits, so entry
             // 2 starts at byte 2 * 1.5 = 3; the bytes 02 00 set it to 2, itself. The second copy
             // stays as mkfs.fat made it, so the two also disagree.
             f.seekp(512 + 3);
             f.write("\x02\x00", 2);
         },
         "repair a copy of the image with fsck.fat first"},
    };
    // Goes through the rows twice, as the state to return to differs: no folder at all, or an
    // empty one that was the user's and must stay.
    for (const bool folder_there : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.why) + (folder_there ? ", into an empty folder" : ""));
            fs::remove(image);
            row.spoil();
            // Reading a FIFO would block for want of a writer, so its content is neither taken
            // here nor compared below.
            const std::string before = fs::is_fifo(image) ? "" : read_file(image);
            const fs::path store = m_root / "store";
            // The row before ended with a finished store at this path, which init would refuse as
            // not empty.
            fs::remove_all(store);
            if (folder_there) {
                fs::create_directories(store);
            }
            m_err.str("");
            EXPECT_NE(init_image(store, image), 0);
            EXPECT_NE(m_err.str().find(row.said), std::string::npos) << m_err.str();
            // A folder made by the failed run must be gone again, while one that was there before
            // must remain; the check after this sees that it is still empty.
            EXPECT_EQ(fs::exists(store), folder_there);
            if (folder_there) {
                EXPECT_TRUE(fs::is_empty(store));
            }
            if (!fs::is_fifo(image)) {
                EXPECT_EQ(read_file(image), before);
            }
            // Mended, the same command makes the store.
            fs::remove(image);
            ASSERT_EQ(
                test_support::host_status("mkfs.fat -C '" + image.string() + "' 1440 >/dev/null"),
                0);
            m_err.str("");
            // The retry uses the same store path without any clearing in between, so it succeeds
            // only if the failed run left nothing that counts as content.
            EXPECT_EQ(init_image(store, image), 0) << m_err.str();
        }
    }
}
