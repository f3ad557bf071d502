/*
 * Draws a sample screen through the drawing service calls, saves it as a PNG and reads the file
 * back with libpng itself, so that the writer is checked by a reader it does not share. The helper
 * that draws keeps one window context open throughout, and each text, line or fill uses the
 * colour, object and background mode last set in that context, which makes the order of the calls
 * matter. The round-trip test then compares chosen pixels of the file with the display's own. A
 * second test covers a save that has to fail.
 */
#include "display/display.h"
#include "platform/sjis.h"
#include "resources/bitmaps.h"
#include "service_calls.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <vector>

namespace {

namespace args = platform::args;
using display_test::serve;
using terminal::Display;
using terminal::Font;

// `ok` turns true only for an 8-bit grey picture whose rows were all read. For another format the
// size and type are filled in but `pixels` stays empty, so check `ok` before indexing. Pixel (x,
// y) is at y * width + x, with no padding between rows.
struct ReadImage {
    bool ok = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<std::uint8_t> pixels;
};

// Reads the file back with libpng itself.
ReadImage read_png(const std::filesystem::path& file) {
    ReadImage image;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's default error handler jumps back to this point, and setjmp then returns non-zero.
    // The read structures and the file have to be released here, as the code further down is never
    // reached after such a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        image.ok = false;
        return image;
    }
    png_init_io(png, in);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.bit_depth = png_get_bit_depth(png, info);
    image.colour_type = png_get_color_type(png, info);
    // Only this format is read, because the buffer holds one byte per pixel; with three bytes per
    // pixel a row would run past its share of it. The cast comes before the multiplication so that
    // the product is not cut to 32 bits.
    if (image.bit_depth == 8 && image.colour_type == PNG_COLOR_TYPE_GRAY) {
        image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
        for (png_uint_32 y = 0; y < image.height; ++y) {
            png_read_row(png, image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                         nullptr);
        }
        image.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return image;
}

// A screen as the tool shows it: title bar with mark, title and clock, a few
// console rows, a button label in the bottom strip.
void draw_sample_screen(Display& display) {
    terminal::add_builtin_bitmaps(display);
    // Right and bottom are the last pixels inside, so 0 to 639 is 640 columns and 0 to 239 is 240
    // rows, the size the test expects of the PNG.
    const platform::Rect whole{0, 0, 639, 239};
    const platform::ContextHandle c = display.open_window_context(whole, whole);
    const platform::Rect upper{0, 0, 639, 221};
    const platform::Rect strip{0, 222, 595, 239};
    // The grey is in the high byte: 0x0700 fills with grey 7, which the test finds at (0, 0) as 7
    // * 17 = 119.
    serve(display, args::SetDrawColor{c, 0x0700});
    serve(display, args::FillRect{c, &upper});
    // The strip ends at x = 595. The corner to its right keeps what a new display holds, and the
    // test compares (639, 239) there.
    serve(display, args::FillRect{c, &strip});

    serve(display, args::SelectObject{c, 0x3000});
    serve(display, args::SetBackgroundMode{c, 1});
    // The size service answers the bytes needed for the picture, so the buffer has its full length
    // before its address goes into the load record.
    std::vector<std::uint8_t> buffer(serve(display, args::BitmapSize{18, 18, 2}));
    args::LoadBitmap load{nullptr, "ZORVELT_KB", buffer.data(), nullptr};
    // Called directly and not through serve(), which takes the record by value: the service's
    // answer in `result` would be lost with the copy.
    display.call(args::LoadBitmap::kId, &load);
    const auto memory =
        static_cast<platform::ContextHandle>(serve(display, args::MakeMemoryContext{1, 2}));
    // A picture reaches the screen in steps: put into a memory context, copied from there as a
    // block to its place in `c`, and only then is the memory context deleted.
    serve(display, args::PutBitmap{memory, load.result});
    serve(display, args::BlockCopy{c, 1, 1, 18, 18, memory, 0, 0, 0x0020, 0x00CC});
    serve(display, args::DeleteMemoryContext{memory});
    serve(display, args::SetDrawColor{c, 0x0100});
    // DrawText counts bytes, not characters: these eight double-byte characters make a count of
    // 16.
    const std::string title = platform::to_sjis(u8"圧縮／解凍ツール");
    serve(display,
          args::DrawText{c, 20, 2, title.c_str(), static_cast<std::uint16_t>(title.size())});

    std::vector<std::uint8_t> battery(serve(display, args::BitmapSize{34, 16, 2}));
    args::LoadBitmap load_battery{"i:\\unishell.dll", "BTL2", battery.data(), nullptr};
    display.call(args::LoadBitmap::kId, &load_battery);
    const auto icon =
        static_cast<platform::ContextHandle>(serve(display, args::MakeMemoryContext{1, 2}));
    serve(display, args::PutBitmap{icon, load_battery.result});
    serve(display, args::BlockCopy{c, 569, 2, 34, 16, icon, 0, 0, 0x0020, 0x00CC});
    serve(display, args::DeleteMemoryContext{icon});
    serve(display, args::SelectObject{c, 0x0800});
    // Each LineTo goes on from the end of the one before, also across the change of object. The
    // left and top edges of the clock box are drawn with 0x0800, the right and bottom ones with
    // 0x0F00, and the path closes at (605, 18).
    serve(display, args::MoveTo{c, 605, 18});
    serve(display, args::LineTo{c, 605, 1});
    serve(display, args::LineTo{c, 638, 1});
    serve(display, args::SelectObject{c, 0x0F00});
    serve(display, args::LineTo{c, 638, 18});
    serve(display, args::LineTo{c, 605, 18});
    serve(display, args::SelectObject{c, 0x2000});
    serve(display, args::DrawText{c, 607, 4, " 9:05", 5});
    serve(display, args::SelectObject{c, 0x0111});
    serve(display, args::MoveTo{c, 0, 20});
    // The end point belongs to the line: the test expects grey 1 at (639, 20).
    serve(display, args::LineTo{c, 639, 20});

    // Starts at row 21 so that the fill leaves the line at row 20 alone.
    const platform::Rect console{0, 21, 639, 221};
    serve(display, args::SetDrawColor{c, 0x0F00});
    serve(display, args::FillRect{c, &console});
    serve(display, args::SetDrawColor{c, 0x0100});
    serve(display, args::SelectObject{c, 0x5000});
    serve(display, args::SetBackgroundMode{c, 0});
    const char8_t* rows[] = {u8"LHA a A:\\DATA\\MAIL\\ARCHIVE.LZH D:\\DATA\\MAIL\\*.*",
                             u8"F========== 報告書.TXT  12345 ｶﾀｶﾅ",
                             u8"圧縮を終了しました。 ~|{}[]@`_^"};
    int y = 21;
    for (const char8_t* row : rows) {
        const std::string text = platform::to_sjis(row);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Cell by cell, as the console draws: a double-byte character at once.
            const bool pair = platform::is_sjis_lead_byte(static_cast<std::uint8_t>(text[i]));
            const auto count = static_cast<std::uint16_t>(pair ? 2 : 1);
            if (pair) {
                serve(display, args::SetBackgroundColor{c, 0x0F00});
            }
            serve(display, args::DrawText{c, static_cast<std::int16_t>(8 * i),
                                          static_cast<std::int16_t>(y), text.c_str() + i, count});
            // Steps over the second byte of a pair; the loop's own increment covers the first. A
            // pair at byte 4 is drawn at x = 32, and the next character is byte 6 at x = 48.
            i += count - 1U;
        }
        y += 8;
    }

    // The console rows left mode 0 and a 0x0F00 background behind. The label needs its cells
    // filled with 0x0700, the grey of the strip.
    serve(display, args::SetBackgroundMode{c, 1});
    serve(display, args::SetBackgroundColor{c, 0x0700});
    serve(display, args::SelectObject{c, 0x2000});
    // Two blanks, four half-width kana and two blanks are 8 bytes. At 6 pixels each they span x =
    // 4 to 51, just inside the frame from 3 to 52.
    const std::string label = platform::to_sjis(u8"  ﾍﾙﾌﾟ  ");
    display.frame(platform::Rect{3, 223, 52, 238}, 1);
    serve(display,
          args::DrawText{c, 4, 225, label.c_str(), static_cast<std::uint16_t>(label.size())});
    display.close_context(c);
}

// The display's greys 0 to 15 are spread over 0 to 255 by a factor of 17, as 15 * 17 = 255.
TEST(DisplayPng, SavedScreenReadsBackWithItsSizeAndGreys) {
    Display display;
    draw_sample_screen(display);
    // Set ZORVELT_DISPLAY_SAMPLE to keep the picture for a look.
    const char* keep = std::getenv("ZORVELT_DISPLAY_SAMPLE");
    const std::filesystem::path file =
        keep != nullptr ? std::filesystem::path(keep)
                        : std::filesystem::path(::testing::TempDir()) / "display-sample.png";
    ASSERT_TRUE(display.save_png(file));
    const ReadImage image = read_png(file);
    // Has to stop the test, since `pixels` may be empty when the reading failed.
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 240u);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{639, 20}, std::pair{300, 100},
                               std::pair{25, 5}, std::pair{639, 239}}) {
        EXPECT_EQ(image.pixels[static_cast<std::size_t>(y * 640 + x)], display.pixel(x, y) * 17)
            << "at (" << x << ", " << y << ")";
    }
    // These two greys are fixed numbers: comparing the file with pixel() alone would also pass if
    // both were wrong in the same way.
    EXPECT_EQ(image.pixels[0], 7 * 17) << "window grey";
    EXPECT_EQ(image.pixels[20 * 640 + 639], 1 * 17) << "the line under the bar";
    if (keep == nullptr) {
        std::filesystem::remove(file);
    }
}

TEST(DisplayPng, UnwritablePlaceFails) {
    // The parent folder does not exist, and save_png() is expected to answer false rather than
    // create it.
    const Display display;
    EXPECT_FALSE(display.save_png(std::filesystem::path(::testing::TempDir()) / "no-such-folder" /
                                  "screen.png"));
}

} // namespace
