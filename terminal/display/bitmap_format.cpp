/*
 * Computes a bitmap's size and writes and reads its header: the magic, then width at offset 4 and
 * height at offset 6, both 16-bit little-endian. Pixels take one byte each, with no row padding.
 */
#include "display/private/bitmap_format.h"

#include "common/little_endian.h"

#include <algorithm>
#include <iterator>

namespace terminal::display {

std::uint32_t bitmap_bytes(int width, int height) {
    // Zero means no valid bitmap; a real one is never zero, as both sides are at least 1.
    if (width <= 0 || height <= 0 || width > kBitmapMaxSide || height > kBitmapMaxSide) {
        return 0;
    }
    return static_cast<std::uint32_t>(kBitmapHeaderBytes) +
           static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
}

void write_bitmap_header(std::uint8_t* out, int width, int height) {
    std::copy(std::begin(kBitmapMagic), std::end(kBitmapMagic), out);
    bytes::write_le16(out + 4, static_cast<std::uint16_t>(width & 0xFFFF));
    bytes::write_le16(out + 6, static_cast<std::uint16_t>(height & 0xFFFF));
}

std::optional<BitmapShape> read_bitmap_header(const std::uint8_t* in) {
    if (in == nullptr || !std::equal(std::begin(kBitmapMagic), std::end(kBitmapMagic), in)) {
        return std::nullopt;
    }
    const BitmapShape shape{bytes::read_le16(in + 4), bytes::read_le16(in + 6)};
    // Reuses the size rule, so a header with a zero or oversized side is refused.
    if (bitmap_bytes(shape.width, shape.height) == 0) {
        return std::nullopt;
    }
    return shape;
}

} // namespace terminal::display
