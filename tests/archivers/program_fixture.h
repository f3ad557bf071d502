/*
 * Builds a throwaway store in the host's temporary directory, runs archiver programs inside a
 * DosMachine over it, and lets tests inspect the result from the host side. SetUp lays out the
 * drive folders and marker files before it creates the machine, and hooks the video interrupt so
 * that printed characters gather in one global string. A test puts input in place with the byte
 * and archive helpers, calls run with a command tail, then reads the exit code, the console text
 * or the files on disk. TearDown drops the machine first and the directory tree after it.
 */
#pragma once
// A fresh store with the archivers' marker files and a DosMachine running
// them; what they print through INT 10h is collected. Host tools (Debian's
// archivers) judge what the programs write.

#include "archivers/archivers.h"
#include "dos/dos_machine.h"
#include "lh5/crc16.h"
#include "lh5/header.h"
#include "platform/sjis.h"
#include "test_support/host_run.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace programs_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Shared by every test in the process, so SetUp empties it; within one test, the output of
// successive runs accumulates unless the test clears it.
inline std::string g_console;

inline void capture_video(platform::Registers& regs) {
    // Only function 0Eh, teletype output, carries a character to collect, in AL; other video calls
    // are ignored.
    if (regs.ah() == 0x0E) {
        g_console += static_cast<char>(regs.al());
    }
}

inline std::string sjis(const char8_t* utf8) {
    return platform::to_sjis(utf8);
}

inline void write_host(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before a program or host tool opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes text_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// The same size and seed give the same bytes on every run, so a failure can be repeated; each byte
// is the low 8 bits of one generator output.
inline Bytes random_bytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(gen());
    }
    return out;
}

inline Bytes text_bytes(std::size_t n) {
    std::string s;
    for (unsigned i = 0; s.size() < n; ++i) {
        s += "line " + std::to_string(i % 97) + " of the text to archive\r\n";
    }
    s.resize(n);
    return text_of(s);
}

// A stored (-lh0-) member with any name, as a hostile or odd archive has it;
// an archive ends with a 0 byte after its last member.
inline void add_stored(Bytes& archive, const std::string& name, const Bytes& data,
                       std::uint32_t unix_time = 1700000000) {
    lh5::MemberHeader h;
    // Copies the five characters without the literal's terminating zero.
    std::memcpy(h.method, "-lh0-", 5);
    h.packed_size = static_cast<std::uint32_t>(data.size());
    h.original_size = h.packed_size;
    h.crc = lh5::crc16(data);
    h.unix_time = unix_time;
    h.name = name;
    // On failure the assertion leaves this function before the data is appended. The closing 0
    // byte is not written here, so members can be added one after another and the caller ends the
    // archive.
    ASSERT_TRUE(lh5::encode_header(h, archive));
    archive.insert(archive.end(), data.begin(), data.end());
}

// Runs a host command; its exit status.
inline int host(const std::string& command) {
    return test_support::host_status(command);
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_base = fs::temp_directory_path() / ("zv-prog-" + std::to_string(rd()));
        m_store = m_base / "store";
        for (const char* d : {"A", "D", "I", "J"}) {
            fs::create_directories(m_store / d);
        }
        fs::create_directories(m_store / "D" / "DATA" / "ZORVELT");
        fs::create_directories(m_store / "D" / "DATA" / "MAIL");
        fs::create_directories(m_store / "A" / "DATA" / "WORK");
        for (const char* p : {"LHA", "PKZIP", "PKUNZIP", "UUEX", "UUDX"}) {
            const std::string marker = terminal::marker_text(p);
            write_host(m_store / "D" / "DATA" / "ZORVELT" / (std::string(p) + ".EXE"),
                       text_of(marker));
        }
        // A sibling of the store, so it lies beyond the drive folders but is still removed with
        // m_base.
        fs::create_directories(m_base / "outside");
        m_settings.drive_a.capacity_bytes = 64U * 1024U * 1024U;
        m_settings.drive_d.capacity_bytes = 64U * 1024U * 1024U;
        terminal::register_archivers(m_registry);
        m_dos = std::make_unique<terminal::DosMachine>(m_store, m_settings, &m_registry, nullptr);
        m_dos->set_vector(platform::interrupt::kVideo, &capture_video);
        g_console.clear();
    }
    void TearDown() override {
        m_dos.reset();
        std::error_code ec;
        // The error_code overload reports failure without throwing, so a leftover file cannot fail
        // the test.
        fs::remove_all(m_base, ec);
    }

    // Runs D:\DATA\ZORVELT\<program>.EXE with the tail; `stdin_path` and
    // `stdout_path` redirect handles 0 and 1 as the interpreter's < and > do.
    int run(const std::string& program, const std::string& tail, const std::string& stdin_path = "",
            const std::string& stdout_path = "") {
        platform::FileHandle in = 0;
        platform::FileHandle out = 0;
        platform::FileHandle saved_in = 0;
        platform::FileHandle saved_out = 0;
        // Copies of handles 0 and 1 are kept so that redirection lasts for one run only.
        m_dos->duplicate_handle(platform::kStdIn, saved_in);
        m_dos->duplicate_handle(platform::kStdOut, saved_out);
        if (!stdin_path.empty()) {
            // EXPECT rather than ASSERT, because a function returning a value cannot use the fatal
            // form.
            EXPECT_EQ(m_dos->open(stdin_path.c_str(), platform::open_mode::kRead, in), 0);
            m_dos->force_duplicate(in, platform::kStdIn);
            m_dos->close(in);
        }
        if (!stdout_path.empty()) {
            EXPECT_EQ(m_dos->create(stdout_path.c_str(), 0, 0, out), 0);
            m_dos->force_duplicate(out, platform::kStdOut);
            m_dos->close(out);
        }
        std::uint16_t code = 0;
        const std::string path = "D:\\DATA\\ZORVELT\\" + program + ".EXE";
        const std::uint16_t r = m_dos->exec(path.c_str(), tail.c_str(), code);
        // Both handles are restored before the exec result is checked, so a failed start does not
        // leave the next run redirected.
        m_dos->force_duplicate(saved_in, platform::kStdIn);
        m_dos->force_duplicate(saved_out, platform::kStdOut);
        m_dos->close(saved_in);
        m_dos->close(saved_out);
        EXPECT_EQ(r, 0) << "exec " << program;
        return code;
    }

    fs::path drive(const char* letter) const { return m_store / letter; }
    fs::path mail() const { return m_store / "D" / "DATA" / "MAIL"; }
    fs::path work() const { return m_store / "A" / "DATA" / "WORK"; }

    // Every regular file below `dir`, relative path -> bytes.
    static std::map<std::string, Bytes> files_below(const fs::path& dir) {
        std::map<std::string, Bytes> out;
        // A missing directory yields an empty map; the iterator below would throw on it.
        if (!fs::exists(dir)) {
            return out;
        }
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (e.is_regular_file()) {
                // Keys use forward slashes, as in "SUB/FILE.C"; empty folders leave no entry.
                out[fs::relative(e.path(), dir).generic_string()] = read_host(e.path());
            }
        }
        return out;
    }

    fs::path m_base;
    fs::path m_store;
    terminal::Settings m_settings;
    terminal::ProgramRegistry m_registry;
    std::unique_ptr<terminal::DosMachine> m_dos;
};

} // namespace programs_test
