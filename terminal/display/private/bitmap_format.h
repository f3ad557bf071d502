#pragma once
// The byte layout of a bitmap as service 92 hands it to the tool and service
// 71 takes it back: a small header, then one grey level (0-15) per pixel,
// row by row. Service 90 answers the size of this layout.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace terminal::display {

inline constexpr std::size_t kBitmapHeaderBytes = 8;
// Offsets: 0 magic "ZVBM", 4 width (u16 LE), 6 height (u16 LE), 8 pixels.
inline constexpr std::uint8_t kBitmapMagic[4] = {'Z', 'V', 'B', 'M'};
// No picture is larger than the screen; larger sizes are refused.
inline constexpr int kBitmapMaxSide = 640;

// 0 for a size that no bitmap may have.
std::uint32_t bitmap_bytes(int width, int height);

void write_bitmap_header(std::uint8_t* out, int width, int height);

struct BitmapShape {
    int width = 0;
    int height = 0;
};
// The shape a header announces, or nothing when it is no bitmap of ours.
std::optional<BitmapShape> read_bitmap_header(const std::uint8_t* in);

} // namespace terminal::display
