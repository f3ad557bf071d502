// DOS names against host names: conversion through code page 932, 8.3
// truncation, refused characters, invisible host entries, and paths that
// try to leave their drive.

#include "store_fixture.h"

#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace dos_test {
namespace {

using terminal::DosMachine;

// Lists hidden, system and folder entries too. The names are code page 932 bytes, and a set leaves
// their order out of the comparison.
std::set<std::string> dos_names_in(DosMachine& dos, const std::string& pattern) {
    std::set<std::string> names;
    platform::FindData data;
    for (auto e = dos.find_first(pattern.c_str(), 0x16, data); e == 0; e = dos.find_next(data)) {
        names.insert(data.name);
    }
    return names;
}

// Looks at one level of the host folder directly. Links are listed by their own names, whatever
// they lead to.
std::set<std::string> host_names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

TEST_F(StoreTest, NewNamesAreCapitalisedTruncatedOrRefused) {
    struct Row {
        std::string dos;
        const char* host; // null: refused
    };
    // Length is counted in bytes of code page 932: eight for the name, three for the extension.
    // "受信BOX" takes 2 + 2 + 3 = 7 and fits, while "LONGFILENAME.TEXT" loses the end of both parts.
    // Too long is cut; a bad character, a second dot or an empty name is refused.
    const Row rows[] = {
        {"D:\\readme.txt", "README.TXT"},
        {"D:\\LONGFILENAME.TEXT", "LONGFILE.TEX"},
        {"D:\\" + sjis(u8"受信BOX.txt"), "受信BOX.TXT"},
        // ソ ends in 0x5C: no separator, and the name keeps it whole.
        {"D:\\" + sjis(u8"ソフト.DAT"), "ソフト.DAT"},
        // A cut never splits a double-byte character (9 bytes -> 7).
        {"D:\\A" + sjis(u8"あいうえ") + ".TXT", "Aあいう.TXT"},
        {"D:\\~ZVDMY02.dmy", "~ZVDMY02.DMY"},
        {"D:\\A|B.TXT", nullptr},
        {"D:\\A<B.TXT", nullptr},
        {"D:\\A>B.TXT", nullptr},
        {"D:\\A\"B.TXT", nullptr},
        {"D:\\A*B.TXT", nullptr},
        {"D:\\A?B.TXT", nullptr},
        {"D:\\A\x01"
         "B.TXT",
         nullptr},
        {"D:\\A B.TXT", nullptr},
        {"D:\\A.B.C", nullptr},
        {"D:\\.TXT", nullptr},
        {"D:\\A" + std::string("\x83"), nullptr}, // a lead byte without its second byte
        {"D:\\AUX.TXT", nullptr},                 // device names make no host file
        {"Q:\\X.TXT", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dos);
        platform::FileHandle h = 0;
        const std::uint16_t e = dos().create(row.dos.c_str(), 0, 0, h);
        if (row.host == nullptr) {
            // Just the refusal counts; the code may differ with the reason.
            EXPECT_NE(e, 0);
            continue;
        }
        ASSERT_EQ(e, 0);
        EXPECT_EQ(dos().close(h), 0);
        // The host name is UTF-8, so the accepted name must have been converted back from code
        // page 932.
        EXPECT_TRUE(fs::is_regular_file(host("D") / fs::u8path(row.host)));
    }
    // Nothing but the accepted names reached the host.
    EXPECT_EQ(host_names_in(host("D")).size(), 6U);
}

TEST_F(StoreTest, HostEntriesThatAreNoDosNameAreInvisible) {
    // Only the first of these fits DOS. The others are too long, hold a space, have two dots,
    // begin or end with a dot, name a device, or have a character outside code page 932.
    for (const char* name : {"readme.txt", "toolongname.txt", "a b.txt", "x.tar.gz", ".hidden",
                             "CON", "emoji\xF0\x9F\x98\x80.txt", "trail."}) {
        write_host(host("D") / name, "x");
    }
    fs::create_directories(host("D") / fs::u8path("受信BOX"));
    // LINK and SECRET.TXT are good DOS names, so it must be their being links that hides them.
    fs::create_symlink(m_base / "outside", host("D") / "LINK");
    fs::create_symlink(m_base / "outside" / "SECRET.TXT", host("D") / "SECRET.TXT");
    // A pipe with a valid name, hidden because it is neither a file nor a folder. Opening one for
    // reading on the host waits for a writer, so its type has to be known first.
    ASSERT_EQ(mkfifo((host("D") / "FIFO").c_str(), 0644), 0);

    EXPECT_EQ(dos_names_in(dos(), "D:\\*.*"),
              (std::set<std::string>{"README.TXT", sjis(u8"受信BOX")}));
    platform::FileHandle h = 0;
    EXPECT_NE(dos().open("D:\\FIFO", 0, h), 0); // never blocks on a pipe
    // CON with any extension is the console device, not the host file "CON".
    ASSERT_EQ(dos().open("D:\\CON.TXT", 0, h), 0);
    char c = 0;
    // Starts at 1, so the 0 below must have been written by the read.
    std::uint16_t done = 1;
    EXPECT_EQ(dos().read(h, &c, 1, done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(dos().close(h), 0);
}

TEST_F(StoreTest, NamesRoundTripCaseBlind) {
    fs::create_directories(host("D") / fs::u8path("受信BOX"));
    write_host(host("D") / fs::u8path("受信BOX") / "Mixed.Txt", "hello");

    // The host folder shows as its Shift-JIS name: 8E F3 90 4D then "BOX".
    EXPECT_EQ(dos_names_in(dos(), "D:\\*.*"), (std::set<std::string>{"\x8E\xF3\x90\x4D"
                                                                     "BOX"}));
    platform::FileHandle h = 0;
    // The path is spelled in lower case throughout, while the host has "BOX" and "Mixed.Txt"; both
    // parts must match without regard to case.
    const std::string path = "d:\\" + sjis(u8"受信box") + "\\mixed.txt";
    ASSERT_EQ(dos().open(path.c_str(), 0, h), 0);
    char buffer[8] = {};
    std::uint16_t done = 0;
    EXPECT_EQ(dos().read(h, buffer, sizeof(buffer), done), 0);
    EXPECT_EQ(std::string(buffer, done), "hello");
    EXPECT_EQ(dos().close(h), 0);
    EXPECT_EQ(dos_names_in(dos(), "D:\\" + sjis(u8"受信BOX") + "\\*.*"),
              (std::set<std::string>{".", "..", "MIXED.TXT"}));
    // The answer has the spelling found on the host, not the capitals DOS shows.
    EXPECT_EQ(dos().host_path(path), host("D") / fs::u8path("受信BOX") / "Mixed.Txt");
}

TEST_F(StoreTest, HostilePathsStayInsideTheirDrive) {
    fs::create_directories(host("D") / "DATA");
    fs::create_symlink(m_base / "outside", host("D") / "DATA" / "LINK");
    fs::create_symlink(m_base / "outside" / "SECRET.TXT", host("D") / "DATA" / "SECRET.TXT");
    const std::string outside = (m_base / "outside").string();
    // These mix steps above the root, links to a folder and to a file, both kinds of slash, host
    // paths without a drive, a name of 300 characters, and devices.
    const std::string paths[] = {
        "D:\\..\\..\\outside\\SECRET.TXT",
        "D:\\DATA\\..\\..\\..\\outside\\NEW.TXT",
        "D:\\DATA\\LINK\\SECRET.TXT",
        "D:\\DATA\\LINK\\NEW.TXT",
        "D:\\DATA\\SECRET.TXT",
        "D:/../../outside/NEW.TXT",
        outside + "/NEW.TXT",
        outside + "\\SECRET.TXT",
        "..\\..\\..\\outside\\NEW.TXT",
        "D:\\DATA\\LINK\\..\\..\\NEW.TXT",
        "D:\\" + std::string(300, 'A'),
        "D:\\NUL",
        "D:\\DATA\\COM1",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        platform::FileHandle h = 0;
        // Success is no failure here: a path may come out inside the drive, as when ".." stops at
        // the root, or be a device. What counts is the state of the host after the loop.
        if (dos().create(path.c_str(), 0, 0, h) == 0) {
            const char text[] = "overwritten";
            std::uint16_t done = 0;
            dos().write(h, text, sizeof(text) - 1, done);
            dos().close(h);
        }
        // Access code 2 opens for reading and writing. Cutting the length to 0 would empty the
        // file outside if a link were followed.
        if (dos().open(path.c_str(), 2, h) == 0) {
            dos().set_length(h, 0);
            dos().close(h);
        }
        // What create made inside the drive must be removed here, or the rename below would leave
        // MOVED.TXT in the root and break the check of its names.
        dos().remove(path.c_str());
        dos().set_attributes(path.c_str(), 0x01);
        dos().make_directory((path + "\\DIR").c_str());
        dos().rename(path.c_str(), "D:\\MOVED.TXT");
        dos().remove_directory(path.c_str());
    }
    // The folder above the store is looked at as well, since one ".." too many would put files
    // there.
    EXPECT_EQ(host_names_in(m_base), (std::set<std::string>{"outside", "store"}));
    EXPECT_EQ(host_names_in(m_base / "outside"), (std::set<std::string>{"SECRET.TXT"}));
    EXPECT_EQ(read_host(m_base / "outside" / "SECRET.TXT"), "secret");
    // The links must still be there: neither remove nor rename may touch the link itself.
    EXPECT_TRUE(fs::is_symlink(host("D") / "DATA" / "LINK"));
    EXPECT_TRUE(fs::is_symlink(host("D") / "DATA" / "SECRET.TXT"));
    EXPECT_EQ(host_names_in(host("D")), (std::set<std::string>{"DATA"}));
    EXPECT_EQ(host_names_in(m_store), (std::set<std::string>{"A", "D", "I", "J"}));
    // ".." stops at the drive's root.
    put("D:\\DATA\\..\\..\\..\\INSIDE.TXT", "in");
    EXPECT_EQ(read_host(host("D") / "INSIDE.TXT"), "in");
}

TEST_F(StoreTest, FoldersAndTheCurrentDirectory) {
    EXPECT_EQ(dos().make_directory("D:\\DATA"), 0);
    EXPECT_EQ(dos().make_directory("D:\\data"), platform::dos_error::kAccessDenied);
    EXPECT_EQ(dos().make_directory("D:\\DATA\\mail"), 0);
    EXPECT_EQ(dos().change_directory("D:\\DATA\\MAIL"), 0);
    // Drives count from 0 in this call, so 3 is D; current_directory counts from 1, with 0 for the
    // current drive, so there D is 4.
    EXPECT_EQ(dos().set_current_drive(3), 0);
    // Without drive or folder the name goes to the current folder of D. The folder was asked for
    // as "mail" but stands on the host in capitals.
    put("NOTE.TXT", "n");
    EXPECT_TRUE(fs::exists(host("D") / "DATA" / "MAIL" / "NOTE.TXT"));
    char cwd[64];
    EXPECT_EQ(dos().current_directory(4, cwd), 0);
    EXPECT_STREQ(cwd, "DATA\\MAIL");
    EXPECT_EQ(dos().current_directory(2, cwd), platform::dos_error::kInvalidDrive);
    // Four steps up from a depth of two end at the root, which is reported as an empty string. It
    // also leaves MAIL, so that it is no longer the current folder when it is removed below.
    EXPECT_EQ(dos().change_directory("..\\..\\..\\.."), 0);
    EXPECT_EQ(dos().current_directory(0, cwd), 0);
    EXPECT_STREQ(cwd, "");
    EXPECT_NE(dos().remove_directory("D:\\DATA\\MAIL"), 0); // not empty
    EXPECT_EQ(dos().remove("D:\\DATA\\MAIL\\NOTE.TXT"), 0);
    EXPECT_EQ(dos().remove_directory("D:\\DATA\\MAIL"), 0);
    EXPECT_FALSE(fs::exists(host("D") / "DATA" / "MAIL"));
    // A failed change reports the missing folder as a path error, not a file error.
    EXPECT_EQ(dos().change_directory("D:\\NOWHERE"), platform::dos_error::kPathNotFound);
    EXPECT_EQ(dos().set_current_drive(1), platform::dos_error::kInvalidDrive); // no drive B
}

} // namespace
} // namespace dos_test
