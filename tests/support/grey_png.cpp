/*
 * Reads an 8-bit grey PNG through libpng into one array of levels, row after row from the top,
 * scaled down to 0 to 15. An empty array stands for failure of any kind.
 */
#include "test_support/grey_png.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace test_support {

std::vector<std::uint8_t> read_grey_levels(const std::filesystem::path& file, std::uint32_t& width,
                                           std::uint32_t& height) {
    std::vector<std::uint8_t> levels;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        return levels;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. Rows
    // already read are thrown away.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        return {};
    }
    png_init_io(png, in);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // Another format gives an empty array, though width and height are already set.
    if (png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY) {
        levels.resize(static_cast<std::size_t>(width) * height);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, levels.data() + static_cast<std::size_t>(y) * width, nullptr);
        }
        for (std::uint8_t& v : levels) {
            // 255 is 15 times 17, so 255 becomes 15 and 34 becomes 2.
            v = static_cast<std::uint8_t>(v / 17);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return levels;
}

} // namespace test_support
