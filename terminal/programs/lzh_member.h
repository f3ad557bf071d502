#pragma once
// One member of an LZH archive as LHA.EXE writes it: -lh5- data, or -lh0-
// (stored) when compressing does not make it smaller, behind a level 1 or
// level 2 header carrying the Shift-JIS name as its bytes.

#include "lh5/encoder.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace terminal::archivers {

struct LzhMemberInput {
    std::string name; // Shift-JIS, no folder
    std::span<const std::uint8_t> data;
    std::uint16_t dos_date = 0;
    std::uint16_t dos_time = 0;
    std::uint8_t level = 2;
};

struct LzhMemberResult {
    bool ok = false;
    bool stored = false;
    std::size_t packed_bytes = 0;
};

// Appends header and data to `out`.
LzhMemberResult build_lzh_member(const LzhMemberInput& input, std::vector<std::uint8_t>& out,
                                 lh5::ProgressFn progress = nullptr, void* context = nullptr);

} // namespace terminal::archivers
