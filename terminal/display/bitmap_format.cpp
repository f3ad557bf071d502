#include "display/private/bitmap_format.h"

#include <algorithm>
#include <iterator>

namespace terminal::display {

std::uint32_t bitmap_bytes(int width, int height) {
    if (width <= 0 || height <= 0 || width > kBitmapMaxSide || height > kBitmapMaxSide) {
        return 0;
    }
    return static_cast<std::uint32_t>(kBitmapHeaderBytes) +
           static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
}

void write_bitmap_header(std::uint8_t* out, int width, int height) {
    std::copy(std::begin(kBitmapMagic), std::end(kBitmapMagic), out);
    out[4] = static_cast<std::uint8_t>(width & 0xFF);
    out[5] = static_cast<std::uint8_t>((width >> 8) & 0xFF);
    out[6] = static_cast<std::uint8_t>(height & 0xFF);
    out[7] = static_cast<std::uint8_t>((height >> 8) & 0xFF);
}

std::optional<BitmapShape> read_bitmap_header(const std::uint8_t* in) {
    if (in == nullptr || !std::equal(std::begin(kBitmapMagic), std::end(kBitmapMagic), in)) {
        return std::nullopt;
    }
    const BitmapShape shape{in[4] | (in[5] << 8), in[6] | (in[7] << 8)};
    if (bitmap_bytes(shape.width, shape.height) == 0) {
        return std::nullopt;
    }
    return shape;
}

} // namespace terminal::display
