#pragma once
// Test helpers: wraps a compressed stream in an LZH archive in memory and
// reads it back with libarchive, a reader other than the terminal's own.

#include "lh5/encoder.h"
#include "lh5/header.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lh5_test {

std::vector<std::uint8_t> archive_of(const lh5::MemberHeader& header,
                                     const std::vector<std::uint8_t>& data);

// One member as libarchive reads it; nullopt when libarchive reports any
// error or warning (a CRC mismatch among them).
struct ReadMember {
    std::string name;
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    std::vector<std::uint8_t> data;
};
std::optional<std::vector<ReadMember>> read_archive(const std::vector<std::uint8_t>& archive);

// A one-member archive named `name` (level 2) of `data` and its stream
// `packed` of `method`.
std::vector<std::uint8_t> member_archive(const std::vector<std::uint8_t>& data,
                                         const std::vector<std::uint8_t>& packed,
                                         const std::string& name, std::uint8_t level = 2,
                                         lh5::Method method = lh5::Method::kLh5);

// Compresses `data` into a one-member archive named `name` (level 2).
std::vector<std::uint8_t> lh5_archive(const std::vector<std::uint8_t>& data,
                                      const std::string& name, std::uint8_t level = 2,
                                      const lh5::EncoderSettings& settings = {});

} // namespace lh5_test
