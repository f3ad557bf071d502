// Exec of the built-in programs through their marker files, the child's
// inherited handles, the event it leaves, the environment and vectors.

#include "store_fixture.h"

#include <vector>

namespace dos_test {
namespace {

// These tests run registered functions as DOS programs: a host file holds marker text naming a
// program, exec looks that name up in the registry, and the program's return value comes back as
// the exit code. The fixture hands its registry and its event recorder to the machine through the
// base class pointers, which must be set before the first dos() call builds the machine. The
// recorder keeps events in order, so a test can check what an exec left behind. The last test
// covers environment lookup and interrupt vectors.
class Recorder final : public terminal::EventLog {
public:
    void record(const terminal::Event& event) override { events.push_back(event); }
    std::vector<terminal::Event> events;
};

// Writes its command tail to standard output, leaves a file open and a
// block allocated, and ends with code 3.
std::uint8_t echo_program(terminal::ProgramRun& run) {
    std::uint16_t done = 0;
    run.dos.write(platform::kStdOut, run.command_tail.data(),
                  static_cast<std::uint16_t>(run.command_tail.size()), done);
    platform::FileHandle h = 0;
    run.dos.open("D:\\ECHO.EXE", 0, h);
    void* block = nullptr;
    run.dos.allocate(8, block);
    return 3;
}

std::uint8_t throwing_program(terminal::ProgramRun&) {
    throw std::runtime_error("broken");
}

class ProcessTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        m_registry.add("ECHO", echo_program);
        m_registry.add("THROWS", throwing_program);
        m_programs = &m_registry;
        m_events = &m_recorder;
        write_host(host("D") / "ECHO.EXE", terminal::marker_text("ECHO"));
        write_host(host("D") / "THROWS.EXE", terminal::marker_text("THROWS"));
        // GONE is never added to the registry, so its marker is well formed but leads nowhere.
        write_host(host("D") / "GONE.EXE", terminal::marker_text("GONE"));
        write_host(host("D") / "PLAIN.EXE", "MZ not a marker");
    }
    terminal::ProgramRegistry m_registry;
    Recorder m_recorder;
};

TEST_F(ProcessTest, ExecRunsTheMarkedProgramWithInheritedHandles) {
    // 256 bytes are 16 paragraphs. The child takes 8 and never frees them, so the request for all
    // 16 below succeeds only if its block was released when it ended.
    m_settings.memory_bytes = 16U * 16U;
    platform::FileHandle out = 0;
    ASSERT_EQ(dos().create("D:\\OUT.TXT", 0, 0, out), 0);
    // Standard output now leads to OUT.TXT, which is how the child's write ends up in that file.
    ASSERT_EQ(dos().force_duplicate(out, platform::kStdOut), 0);
    std::uint16_t code = 0;
    ASSERT_EQ(dos().exec("d:\\echo.exe", " hello", code), 0);
    EXPECT_EQ(code, 3);
    // Both of the parent's handles are closed first, so an open count of zero shows that the
    // child's own handle is gone too.
    EXPECT_EQ(dos().close(out), 0);
    EXPECT_EQ(dos().close(platform::kStdOut), 0);
    EXPECT_EQ(read_host(host("D") / "OUT.TXT"), " hello");
    // What the child opened and allocated went with it.
    EXPECT_EQ(dos().open_file_count(), 0U);
    void* all = nullptr;
    EXPECT_EQ(dos().allocate(16, all), 0);
    ASSERT_EQ(m_recorder.events.size(), 1U);
    const terminal::Event& e = m_recorder.events[0];
    EXPECT_EQ(e.name, "program_exit");
    ASSERT_EQ(e.fields.size(), 2U);
    EXPECT_EQ(std::get<std::string>(e.fields[0].second), "D:\\ECHO.EXE");
    EXPECT_EQ(std::get<std::int64_t>(e.fields[1].second), 3);
}

TEST_F(ProcessTest, ExecFailsAsDosDoes) {
    struct Row {
        const char* program;
        std::uint16_t error;
    };
    const Row rows[] = {
        {"D:\\NONE.EXE", platform::dos_error::kFileNotFound},
        {"D:\\NO\\NONE.EXE", platform::dos_error::kFileNotFound},
        {"D:\\PLAIN.EXE", platform::dos_error::kBadFormat},
        {"D:\\GONE.EXE", platform::dos_error::kBadFormat}, // names no built-in program
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program);
        // Starts at a value no row expects, so the zero below proves that a failed exec clears the
        // code.
        std::uint16_t code = 99;
        EXPECT_EQ(dos().exec(row.program, "", code), row.error);
        EXPECT_EQ(code, 0);
    }
    dos().exhaust_memory(true);
    std::uint16_t code = 0;
    EXPECT_EQ(dos().exec("D:\\ECHO.EXE", "", code), platform::dos_error::kInsufficientMemory);
    dos().exhaust_memory(false);
    // An exception in a program ends it with a failure code; it never reaches the caller.
    EXPECT_EQ(dos().exec("D:\\THROWS.EXE", "", code), 0);
    EXPECT_EQ(code, 0xFF);
    // The five failed execs leave no event; only THROWS, which did start, adds one.
    EXPECT_TRUE(m_recorder.events.size() == 1U);
}

int g_calls = 0;
void count_call(platform::Registers& regs) {
    ++g_calls;
    regs.ax = 0x1234;
}

TEST_F(ProcessTest, EnvironmentAndVectors) {
    m_settings.comspec = "I:\\COMMAND.COM";
    EXPECT_STREQ(dos().environment("COMSPEC"), "I:\\COMMAND.COM");
    EXPECT_STREQ(dos().environment("comspec"), "I:\\COMMAND.COM");
    EXPECT_EQ(dos().environment("PATHX"), nullptr);

    EXPECT_EQ(dos().get_vector(0x60), nullptr);
    platform::Registers regs;
    dos().raise_interrupt(0x60, regs); // an empty vector returns at once
    EXPECT_EQ(regs.ax, 0);
    // The count is global to the process, so it is reset here for a repeated run.
    g_calls = 0;
    dos().set_vector(0x60, count_call);
    EXPECT_EQ(dos().get_vector(0x60), count_call);
    dos().raise_interrupt(0x60, regs);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(regs.ax, 0x1234);
}

} // namespace
} // namespace dos_test
