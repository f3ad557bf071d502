#pragma once
// Saved screens read back: the terminal writes 8-bit grey PNGs whose
// values are the grey level 0-15 times 17.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace test_support {

// The grey levels of the image row by row, with its size; empty when the
// file cannot be read or is not 8-bit grey.
std::vector<std::uint8_t> read_grey_levels(const std::filesystem::path& file, std::uint32_t& width,
                                           std::uint32_t& height);

} // namespace test_support
