/*
 * Saves the screen as an 8-bit grey PNG. save_png makes the screen if needed, scales its rows in
 * display order into one buffer and opens the target; write_grey_png then drives libpng over the
 * row pointers. The file stays owned by save_png, so closing it and deleting a partial one happen
 * in one place.
 */
#include "display/display.h"
#include "display/private/state.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace terminal {

namespace {

// Kept free of C++ objects with destructors: libpng reports errors with longjmp.
bool write_grey_png(std::FILE* file, const std::uint8_t* rows[], int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error in a later libpng call jumps back here with a nonzero value, so this must stand
    // before the first call that writes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rows[y]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool Display::save_png(const std::filesystem::path& file) const {
    // Levels 0-15 spread over 0-255.
    m_impl->make_screen();
    std::vector<std::uint8_t> scaled(m_impl->screen.size());
    std::vector<const std::uint8_t*> rows(kScreenHeight);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // Rows are reached through the table, because a scroll moves its entries and not the
        // pixels.
        const std::uint8_t* levels = m_impl->screen_rows[y];
        std::uint8_t* out = scaled.data() + y * kScreenWidth;
        for (std::size_t x = 0; x < kScreenWidth; ++x) {
            // Level 15 gives 15 * 17 = 255 and level 7 gives 119.
            out[x] = static_cast<std::uint8_t>(levels[x] * 17);
        }
        rows[y] = out;
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = write_grey_png(out, rows.data(), kScreenWidth, kScreenHeight);
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
    const bool closed = std::fclose(out) == 0;
    if (!(written && closed)) {
        std::remove(file.c_str());
        return false;
    }
    return true;
}

} // namespace terminal
