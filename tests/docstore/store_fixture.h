#pragma once
// A fresh terminal store folder with our DOS installed for the document
// store, and byte-by-byte builders of the store's files, written from their
// documented layouts (not through the store's own encoders).

#include "docstore/store.h"
#include "dos/dos_machine.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "test_support/temp_store.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace docstore_test {

namespace fs = std::filesystem;

inline std::string sjis(const char8_t* utf8) {
    return platform::to_sjis(utf8);
}

// Little-endian numbers.
std::string u16le(std::uint16_t v);
std::string u32le(std::uint32_t v);
// `text` in a field of `size` bytes, zero-filled (cut when longer).
std::string field(const std::string& text, std::size_t size);

// Information file header: magic and count.
std::string header(const char* magic, std::uint32_t count);
// A 75-byte document record.
std::string doc_record(const std::string& name, const std::string& title = "",
                       const std::string& aux1 = "", const std::string& aux2 = "",
                       std::uint16_t hidden = 0, std::uint8_t level = 0, std::uint8_t mark = 0,
                       std::uint8_t reserved = 0);
// A whole DIRINFO.SYS of records with these names (empty titles).
std::string dirinfo(const std::vector<std::string>& names);
// A 26-byte address record.
std::string address_record(const std::string& document, const std::string& address);
// A 127-byte tool-menu entry.
std::string tool_entry(std::uint16_t kind, const std::string& module_path,
                       const std::string& title = "T", const std::string& tool = "N",
                       const std::string& label = "L");

using test_support::read_file;
using test_support::write_file;

// The names of the counted records of a DIRINFO.SYS image.
std::vector<std::string> record_names(const std::string& dirinfo_bytes);
// Field `offset`/`size` of record `index` of a DIRINFO.SYS image.
std::string record_field(const std::string& dirinfo_bytes, std::size_t index, std::size_t offset,
                         std::size_t size);
std::uint32_t count_of(const std::string& info_bytes);

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    terminal::DosMachine& dos() { return *m_dos; }
    // Host path of a drive folder ("D") or of a path below it ("D/DATA/MAIL").
    fs::path host(const std::string& relative) const;
    // Makes D:\DATA\<folder> (host side) with the given files.
    fs::path make_folder(const std::string& drive, const std::string& folder,
                         const std::vector<std::string>& files = {});
    // Makes a DOS file through our DOS (so hidden and system bits can be set).
    void put_dos(const std::string& path, const std::string& bytes, std::uint8_t attributes = 0);

    fs::path m_base;
    fs::path m_store;
    terminal::Settings m_settings;
    std::unique_ptr<terminal::DosMachine> m_dos;
};

} // namespace docstore_test
