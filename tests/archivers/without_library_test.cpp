// The archivers on a host where the archive library cannot be loaded (ctest
// runs these with a library path that finds a file of its name that is no
// shared object; see CMakeLists.txt): the ZIP programs fail with the reason
// and a non-zero exit code and write nothing; LHA, which needs the library
// only to decode faster, works as before.

#include "program_fixture.h"

namespace programs_test {
namespace {

constexpr const char* kWhy =
    "cannot load the archive library libarchive.so.13 (Debian's libarchive13): ";

class WithoutArchiveLibrary : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        write_host(mail() / "NOTE.TXT", text_bytes(3000));
        write_host(mail() / "DATA.BIN", random_bytes(70000, 7));
        m_dos->set_current_drive(3);
        m_dos->change_directory("D:\\DATA\\MAIL");
    }
};

TEST_F(WithoutArchiveLibrary, ZipProgramsSayWhyAndWriteNothing) {
    ASSERT_EQ(host("cd " + mail().string() + " && zip -q IN.ZIP NOTE.TXT DATA.BIN"), 0);
    const std::map<std::string, Bytes> before = files_below(m_store);
    struct Case {
        const char* program;
        const char* tail;
        const char* says; // what the run prints after the reason
    };
    const Case cases[] = {
        {"PKZIP", " A:\\DATA\\WORK\\NEW.ZIP NOTE.TXT", "A:\\DATA\\WORK\\NEW.ZIP not written"},
        {"PKZIP", " D:\\DATA\\MAIL\\IN.ZIP DATA.BIN", "D:\\DATA\\MAIL\\IN.ZIP not written"},
        {"PKUNZIP", " D:\\DATA\\MAIL\\IN.ZIP A:\\DATA\\WORK\\", ""},
        {"PKUNZIP", " -d D:\\DATA\\MAIL\\IN.ZIP A:\\DATA\\WORK\\", ""},
        {"PKUNZIP", " -v D:\\DATA\\MAIL\\IN.ZIP A:\\DATA\\WORK\\", ""},
        {"PKUNZIP", " -t D:\\DATA\\MAIL\\IN.ZIP A:\\DATA\\WORK\\", ""},
    };
    for (const Case& c : cases) {
        g_console.clear();
        EXPECT_NE(run(c.program, c.tail), 0) << c.program << c.tail;
        EXPECT_NE(g_console.find(kWhy), std::string::npos) << c.program << c.tail << "\n"
                                                           << g_console;
        EXPECT_NE(g_console.find(c.says), std::string::npos) << c.program << c.tail << "\n"
                                                             << g_console;
        EXPECT_EQ(files_below(m_store), before) << c.program << c.tail;
    }
}

TEST_F(WithoutArchiveLibrary, LhaCompressesAndExtractsWithoutIt) {
    const std::string list = "a -a1r2x1 \r\nA:\\DATA\\WORK\\OUT.LZH\r\n"
                             "D:\\DATA\\MAIL\\NOTE.TXT\r\nD:\\DATA\\MAIL\\DATA.BIN\r\n";
    write_host(m_store / "D" / "DATA" / "ZORVELT" / "ZORVLTTP.$$$", text_of(list));
    ASSERT_EQ(run("LHA", "", "D:\\DATA\\ZORVELT\\ZORVLTTP.$$$"), 0) << g_console;
    // Large enough that the library would decode it if it could be loaded.
    ASSERT_GT(fs::file_size(work() / "OUT.LZH"), 64U * 1024U);
    fs::create_directories(m_store / "A" / "DATA" / "OUT");
    g_console.clear();
    EXPECT_EQ(run("LHA", "t A:\\DATA\\WORK\\OUT.LZH A:\\DATA\\OUT\\"), 0) << g_console;
    EXPECT_EQ(run("LHA", "x A:\\DATA\\WORK\\OUT.LZH A:\\DATA\\OUT\\"), 0) << g_console;
    EXPECT_EQ(files_below(m_store / "A" / "DATA" / "OUT"),
              (std::map<std::string, Bytes>{{"DATA.BIN", read_host(mail() / "DATA.BIN")},
                                            {"NOTE.TXT", read_host(mail() / "NOTE.TXT")}}));
    EXPECT_EQ(g_console.find("archive library"), std::string::npos) << g_console;
}

} // namespace
} // namespace programs_test
