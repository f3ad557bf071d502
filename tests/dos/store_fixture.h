/*
 * Gives each test a private DOS machine over a temporary folder on the host. SetUp only makes the
 * folders; the machine is built by the first dos() call from the settings, program registry and
 * event log as they are then, so a test changes those first. Tests act through dos() and check or
 * prepare the host side with host(), read_host() and write_host().
 */
#pragma once
// A fresh store folder with the four drive folders and a DosMachine on it,
// plus small helpers to look at the host side of what DOS did.

#include "dos/dos_machine.h"
#include "platform/sjis.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace dos_test {

namespace fs = std::filesystem;

inline std::string sjis(const char8_t* utf8) {
    return platform::to_sjis(utf8);
}

inline void write_host(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as an empty string, with no error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_base = fs::temp_directory_path() / ("zv-dos-" + std::to_string(rd()));
        m_store = m_base / "store";
        for (const char* d : {"A", "D", "I", "J"}) {
            fs::create_directories(m_store / d);
        }
        fs::create_directories(m_base / "outside");
        write_host(m_base / "outside" / "SECRET.TXT", "secret");
    }
    void TearDown() override {
        // The machine goes before the folder does, and before a derived fixture's registry and
        // recorder, to which it was given pointers, are destroyed.
        m_dos.reset();
        std::error_code ec;
        fs::remove_all(m_base, ec);
    }

    terminal::DosMachine& dos() {
        if (!m_dos) {
            m_dos =
                std::make_unique<terminal::DosMachine>(m_store, m_settings, m_programs, m_events);
        }
        return *m_dos;
    }
    fs::path host(const char* drive) const { return m_store / drive; }

    // Creates a DOS file with the given bytes; fails the test on an error.
    void put(const std::string& path, const std::string& bytes, std::uint16_t mode = 0) {
        platform::FileHandle h = 0;
        ASSERT_EQ(dos().create(path.c_str(), 0, mode, h), 0) << path;
        std::uint16_t done = 0;
        // The count has 16 bits, so at most 65535 bytes fit: 65536 would be cast to 0, and the
        // size check below would fail.
        ASSERT_EQ(dos().write(h, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done), 0);
        ASSERT_EQ(done, bytes.size());
        ASSERT_EQ(dos().close(h), 0);
    }

    fs::path m_base;
    fs::path m_store;
    terminal::Settings m_settings;
    const terminal::ProgramRegistry* m_programs = nullptr;
    terminal::EventLog* m_events = nullptr;
    std::unique_ptr<terminal::DosMachine> m_dos;
};

} // namespace dos_test
