/*
 * Builds the store's files byte by byte for the tests and sets up the DOS machine they run on. The
 * builders join fixed-width fields by hand instead of calling the store's encoders, so a mistake
 * in an encoder cannot hide in the expected bytes. The readers go the other way and take counts
 * and fields out of a file's bytes. StoreTest makes a fresh host folder whose subfolders serve as
 * drives and installs a machine over it, so tests can reach one file by its host path or its DOS
 * path.
 */
#include "store_fixture.h"

#include "shell/tool_reset.h"

namespace docstore_test {

std::string u16le(std::uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string u32le(std::uint32_t v) {
    return u16le(static_cast<std::uint16_t>(v & 0xFFFF)) +
           u16le(static_cast<std::uint16_t>(v >> 16));
}

// Pads with zeros or cuts to the size. Text that fills the field is left without a NUL, so a
// caller who wants one must pass fewer characters than the size.
std::string field(const std::string& text, std::size_t size) {
    std::string out = text.substr(0, size);
    out.resize(size, '\0');
    return out;
}

std::string header(const char* magic, std::uint32_t count) {
    return std::string(magic, 4) + u32le(count);
}

std::string doc_record(const std::string& name, const std::string& title, const std::string& aux1,
                       const std::string& aux2, std::uint16_t hidden, std::uint8_t level,
                       std::uint8_t mark, std::uint8_t reserved) {
    std::string r =
        field(name, 13) + field(title, 31) + field(aux1, 13) + field(aux2, 13) + u16le(hidden);
    r += static_cast<char>(level);
    r += static_cast<char>(reserved);
    r += static_cast<char>(mark);
    return r;
}

std::string dirinfo(const std::vector<std::string>& names) {
    std::string out = header("AFCH", static_cast<std::uint32_t>(names.size()));
    for (const std::string& n : names) {
        out += doc_record(n);
    }
    return out;
}

std::string address_record(const std::string& document, const std::string& address) {
    return field(document, 13) + field(address, 13);
}

std::string tool_entry(std::uint16_t kind, const std::string& module_path, const std::string& title,
                       const std::string& tool, const std::string& label) {
    return u16le(kind) + field(title, 21) + field(tool, 31) + field(module_path, 64) +
           field(label, 9);
}

std::uint32_t count_of(const std::string& info_bytes) {
    if (info_bytes.size() < 8) {
        // A file too short for a header must not be mistaken for a list of no records, which would
        // give 0.
        return 0xFFFFFFFF;
    }
    std::uint32_t v = 0;
    // Goes from the highest byte down because the count is stored lowest byte first.
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<std::uint8_t>(info_bytes[4 + static_cast<std::size_t>(i)]);
    }
    return v;
}

std::vector<std::string> record_names(const std::string& bytes) {
    std::vector<std::string> names;
    const std::uint32_t n = count_of(bytes);
    // Stops at the count or after the last whole record, whichever comes first, so a count set too
    // high does not read past the end.
    for (std::size_t i = 0; i < n && 8 + 75 * (i + 1) <= bytes.size(); ++i) {
        names.push_back(std::string(bytes.c_str() + 8 + 75 * i));
    }
    return names;
}

std::string record_field(const std::string& bytes, std::size_t index, std::size_t offset,
                         std::size_t size) {
    return bytes.substr(8 + 75 * index + offset, size);
}

void StoreTest::SetUp() {
    m_base = test_support::fresh_folder(
        "zv-docstore", {"store/A", "store/D/DATA", "store/D/SYS", "store/I", "store/J"});
    m_store = m_base / "store";
    m_dos = std::make_unique<terminal::DosMachine>(m_store, m_settings, nullptr, nullptr);
    platform::install_dos(m_dos.get());
    shell::reset_tool_state();
}

// The tool state is reset while the machine is still installed, and the machine is uninstalled
// before it is destroyed, so the platform is not left with a pointer to a dead one. The error code
// keeps a failed removal from throwing.
void StoreTest::TearDown() {
    shell::reset_tool_state();
    platform::install_dos(nullptr);
    m_dos.reset();
    std::error_code ec;
    fs::remove_all(m_base, ec);
}

fs::path StoreTest::host(const std::string& relative) const {
    return m_store / fs::path(relative);
}

fs::path StoreTest::make_folder(const std::string& drive, const std::string& folder,
                                const std::vector<std::string>& files) {
    const fs::path dir = m_store / drive / "DATA" / folder;
    fs::create_directories(dir);
    for (const std::string& f : files) {
        write_file(dir / f, "content of " + f);
    }
    return dir;
}

void StoreTest::put_dos(const std::string& path, const std::string& bytes,
                        std::uint8_t attributes) {
    platform::FileHandle h = 0;
    ASSERT_EQ(dos().create(path.c_str(), 0, 0, h), 0) << path;
    std::uint16_t done = 0;
    // The length is passed in 16 bits, so the bytes must number at most 65535.
    ASSERT_EQ(dos().write(h, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done), 0);
    ASSERT_EQ(dos().close(h), 0);
    if (attributes != 0) {
        ASSERT_EQ(dos().set_attributes(path.c_str(), attributes), 0) << path;
    }
}

} // namespace docstore_test
