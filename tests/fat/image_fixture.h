#pragma once
// Images for the FAT tests, made and judged by tools no one here wrote:
// mkfs.fat makes them, fsck.fat -n checks them, mtools lists and reads
// them back. Each test gets a folder of its own under the temp folder.

#include "fat/volume.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fat_test {

namespace fs = std::filesystem;

struct Shell {
    int status = -1;
    std::string output;
};

// Runs a shell command; its standard error joins the output unless `merge` is off.
inline Shell run(const std::string& command, bool merge = true) {
    Shell r;
    FILE* pipe = ::popen((command + (merge ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        r.output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

inline std::vector<std::uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return out;
}

inline std::vector<std::uint8_t> read_head(const fs::path& p, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    std::ifstream in(p, std::ios::binary);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

inline void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A temporary folder removed when the test ends.
class TempDir {
public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        m_path = fs::temp_directory_path() / ("zvfat-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempDir() { fs::remove_all(m_path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// mkfs.fat -C of `kb` KB with `options` (e.g. "-n CARD").
inline fs::path make_image(const fs::path& dir, std::uint32_t kb, const std::string& options = "") {
    const fs::path image = dir / "card.img";
    fs::remove(image);
    const Shell r = run("mkfs.fat -C " + options + " " + quoted(image) + " " + std::to_string(kb));
    EXPECT_EQ(r.status, 0) << r.output;
    return image;
}

// fsck.fat's verdict with nothing changed: "" when clean, else its output.
inline std::string fsck_complaints(const fs::path& image) {
    const Shell r = run("fsck.fat -n " + quoted(image));
    return r.status == 0 ? std::string() : r.output;
}

inline Shell mtools(const std::string& command, const fs::path& image, const std::string& args,
                    bool merge = true) {
    return run("MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + command + " -i " + quoted(image) + " " +
                   args,
               merge);
}

// A file's bytes as mcopy reads them.
inline std::string mtools_read(const fs::path& image, const std::string& dos_path) {
    const Shell r = mtools("mcopy -n", image, "'::" + dos_path + "' -", false);
    EXPECT_EQ(r.status, 0) << dos_path << ": " << r.output;
    return r.output;
}

inline terminal::fat::Path path(std::initializer_list<const char*> parts) {
    terminal::fat::Path p;
    for (const char* s : parts) {
        p.emplace_back(s);
    }
    return p;
}

inline std::unique_ptr<terminal::fat::Volume> open_volume(const fs::path& image,
                                                          terminal::fat::Options options = {}) {
    std::string error;
    if (!options.clock) {
        options.clock = [](std::uint16_t& time, std::uint16_t& date) {
            time = (10 << 11) | (30 << 5) | 7;           // 10:30:14
            date = ((2024 - 1980) << 9) | (5 << 5) | 17; // 2024-05-17
        };
    }
    auto v = terminal::fat::Volume::open(image, options, error);
    EXPECT_TRUE(v) << error;
    return v;
}

// Writes a whole file through the volume.
inline terminal::fat::Error put_file(terminal::fat::Volume& v, const terminal::fat::Path& p,
                                     const std::string& data, std::uint8_t attributes = 0) {
    terminal::fat::FileId id = 0;
    if (const auto e = v.create_file(p, attributes, id); e != terminal::fat::Error::None) {
        return e;
    }
    std::size_t done = 0;
    const auto e = v.write(id, data.data(), data.size(), done);
    const auto c = v.close(id);
    return e != terminal::fat::Error::None ? e : c;
}

inline std::string get_file(terminal::fat::Volume& v, const terminal::fat::Path& p) {
    terminal::fat::FileId id = 0;
    if (v.open_file(p, false, id) != terminal::fat::Error::None) {
        return "<missing>";
    }
    std::string out;
    char buffer[3000];
    std::size_t done = 0;
    while (v.read(id, buffer, sizeof(buffer), done) == terminal::fat::Error::None && done > 0) {
        out.append(buffer, done);
    }
    v.close(id);
    return out;
}

// A text of `n` bytes that differs at every position worth checking.
inline std::string pattern(std::size_t n, std::uint32_t seed) {
    std::string s(n, '\0');
    std::uint32_t x = seed * 2654435761U + 1;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245U + 12345U;
        s[i] = static_cast<char>('A' + (x >> 16) % 26);
    }
    return s;
}

// Names the FAT12 and FAT16 instances of a test by the image size they run on.
inline std::string type_name(const ::testing::TestParamInfo<std::uint32_t>& param) {
    return param.param > 8192 ? "Fat16" : "Fat12";
}

} // namespace fat_test
