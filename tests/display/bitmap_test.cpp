/*
 * Checks how the display sizes, loads, selects and copies bitmaps, through the same numbered
 * services its callers use. A load first asks for the size, then has the picture written into a
 * buffer of that size with guard bytes behind it. The resulting pointer is put into a memory
 * context, and a block copy takes it from there to a window context, where single screen pixels
 * are compared. Each test builds its own Display, so the screen starts white (15) and no pictures
 * or contexts carry over.
 */
#include "display/display.h"
#include "resources/bitmaps.h"
#include "service_calls.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace args = platform::args;
using display_test::serve;
using terminal::Display;

// Filled in before the load, so a changed byte behind the reported size shows that the load wrote
// too far.
constexpr std::uint8_t kGuard = 0xAA;

// Loads a picture as the title bar does: size from 90, a buffer of that
// size (plus guard bytes behind it), then 92.
struct Loaded {
    std::vector<std::uint8_t> buffer;
    std::uint32_t size = 0;
    // On success this points into buffer, so it is valid only as long as that buffer lives. Moving
    // a Loaded keeps the pointer good, but a copy would still point at the first one's bytes.
    void* result = nullptr;
};

Loaded load(Display& display, const char* module, const char* name, int width, int height) {
    Loaded loaded;
    loaded.size = serve(display, args::BitmapSize{static_cast<std::uint16_t>(width),
                                                  static_cast<std::uint16_t>(height), 2});
    // If the size is refused as 0, the buffer still holds the 16 guard bytes, so data() points at
    // real storage.
    loaded.buffer.assign(loaded.size + 16, kGuard);
    args::LoadBitmap call{module, name, loaded.buffer.data(), &loaded};
    // Called directly and not through serve, because the answer is read back from the result field
    // of this very struct.
    display.call(args::LoadBitmap::kId, &call);
    loaded.result = call.result;
    return loaded;
}

// Puts a loaded picture on the screen through a memory context, as the
// title bar draws its icons.
void copy_to_screen(Display& display, platform::ContextHandle window, const void* bitmap, int x,
                    int y, int width, int height) {
    const auto memory =
        static_cast<platform::ContextHandle>(serve(display, args::MakeMemoryContext{1, 2}));
    // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its
    // pixel checks.
    ASSERT_NE(memory, 0);
    EXPECT_EQ(serve(display, args::PutBitmap{memory, bitmap}), 1u);
    // The target position is in the window's client coordinates, and the source starts at 0, 0 of
    // the memory context. The last two numbers select the plain copy.
    serve(display,
          args::BlockCopy{window, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                          memory, 0, 0, 0x0020, 0x00CC});
    EXPECT_EQ(serve(display, args::DeleteMemoryContext{memory}), 1u);
}

TEST(DisplayBitmaps, BlockCopyPlacesTheBitmapAtItsTarget) {
    Display display;
    // A picture whose every pixel differs from its neighbours' and from white.
    std::vector<std::uint8_t> picture(18 * 18);
    // Greys run from 0 to 14, so none equals the white screen. Pixel 0 is 0, its right neighbour 1
    // and the one below it 18 % 15 = 3, so a copy shifted by one column or row is noticed.
    for (std::size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<std::uint8_t>(i % 15);
    }
    display.add_bitmap("", "MARK", 18, 18, picture.data());
    const Loaded loaded = load(display, nullptr, "MARK", 18, 18);
    ASSERT_NE(loaded.result, nullptr);
    EXPECT_EQ(loaded.result, loaded.buffer.data());
    EXPECT_TRUE(std::all_of(loaded.buffer.begin() + loaded.size, loaded.buffer.end(),
                            [](std::uint8_t b) { return b == kGuard; }))
        << "the picture fills exactly the size service 90 gave";

    const platform::Rect whole{0, 0, 639, 239};
    const platform::ContextHandle window = display.open_window_context(whole, whole);
    copy_to_screen(display, window, loaded.result, 1, 1, 18, 18);
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            ASSERT_EQ(display.pixel(1 + x, 1 + y), picture[static_cast<std::size_t>(y * 18 + x)])
                << "at (" << x << ", " << y << ") of the picture";
        }
    }
    // Placed at 1, 1 with 18 pixels a side, the copy covers 1 to 18 both ways; these points lie
    // just outside it.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{19, 1}, std::pair{1, 19}}) {
        EXPECT_EQ(display.pixel(x, y), 15) << "outside the copy at (" << x << ", " << y << ")";
    }
}

TEST(DisplayBitmaps, BlockCopyIsClippedAndKnowsOnlyThePlainCopy) {
    Display display;
    std::vector<std::uint8_t> black(14 * 14, 0);
    display.add_bitmap("", "DARK", 14, 14, black.data());
    const Loaded loaded = load(display, nullptr, "DARK", 14, 14);
    ASSERT_NE(loaded.result, nullptr);

    const platform::Rect client{100, 100, 639, 239};
    // Edges are inclusive: the 14 pixel picture would reach 113, but only columns and rows 100 to
    // 105 may change.
    const platform::Rect clip{100, 100, 105, 105};
    const platform::ContextHandle window = display.open_window_context(client, clip);
    copy_to_screen(display, window, loaded.result, 0, 0, 14, 14);
    EXPECT_EQ(display.pixel(105, 105), 0);
    EXPECT_EQ(display.pixel(106, 105), 15);
    EXPECT_EQ(display.pixel(105, 106), 15);

    // Another raster operation leaves the target as it was.
    const auto memory =
        static_cast<platform::ContextHandle>(serve(display, args::MakeMemoryContext{1, 2}));
    serve(display, args::PutBitmap{memory, loaded.result});
    const platform::ContextHandle open =
        display.open_window_context(platform::Rect{0, 0, 639, 239}, platform::Rect{0, 0, 639, 239});
    // The source is black and the target lies inside the clip, so a copy made in spite of the
    // unknown operation would turn this pixel from 15 to 0.
    EXPECT_EQ(serve(display, args::BlockCopy{open, 300, 10, 14, 14, memory, 0, 0, 0x0008, 0x0066}),
              0u);
    EXPECT_EQ(display.pixel(300, 10), 15);
}

TEST(DisplayBitmaps, LoadFindsPicturesByModuleAndNameCaseBlind) {
    Display display;
    terminal::add_builtin_bitmaps(display);
    struct Case {
        const char* module;
        const char* name;
        int width;
        int height;
        bool found;
    };
    // Module and name must both match: a picture known under one module is not found under another
    // or under none, while letter case makes no difference in either.
    const Case cases[] = {
        {nullptr, "ZORVELT_KB", 18, 18, true},
        {"i:\\unishell.dll", "BTL0", 34, 16, true},
        {"i:\\unishell.dll", "BTL1", 34, 16, true},
        {"I:\\UNISHELL.DLL", "BTL2", 34, 16, true},
        {"i:\\unishell.dll", "ac", 14, 14, true},
        {"i:\\UniShell.dll", "LITHIUM", 14, 14, true},
        {"i:\\unishell.dll", "BTL3", 34, 16, false},
        {"i:\\unishell.dll", "ZORVELT_KB", 18, 18, false},
        {nullptr, "BTL0", 34, 16, false},
        {"j:\\other.dll", "AC", 14, 14, false},
        {nullptr, "", 18, 18, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.module == nullptr ? "(null)" : row.module) + " " + row.name);
        // Width and height only set the buffer's size; the load itself is given just the module
        // and the name.
        const Loaded loaded = load(display, row.module, row.name, row.width, row.height);
        EXPECT_EQ(loaded.result != nullptr, row.found);
        if (row.found) {
            EXPECT_TRUE(std::all_of(loaded.buffer.begin() + loaded.size, loaded.buffer.end(),
                                    [](std::uint8_t b) { return b == kGuard; }))
                << "the picture has the size its callers allocate for";
        }
    }
}

TEST(DisplayBitmaps, BuiltinPicturesAreDrawnNotBlank) {
    // Each picture has dark and light pixels, all grey levels in range.
    for (const terminal::BuiltinBitmap& bitmap : terminal::builtin_bitmaps()) {
        SCOPED_TRACE(std::string(bitmap.name));
        // Pixels are stored one byte each, so width times height is also the length in bytes.
        const auto count = static_cast<std::size_t>(bitmap.width * bitmap.height);
        const std::uint8_t* end = bitmap.pixels + count;
        // A picture using only the middle greys 4 to 10 would fail both this check and the next.
        EXPECT_TRUE(std::any_of(bitmap.pixels, end, [](std::uint8_t g) { return g < 4; }));
        EXPECT_TRUE(std::any_of(bitmap.pixels, end, [](std::uint8_t g) { return g > 10; }));
        EXPECT_TRUE(std::all_of(bitmap.pixels, end, [](std::uint8_t g) { return g <= 15; }));
    }
}

TEST(DisplayBitmaps, SizeAndPutRefuseWhatIsNoBitmap) {
    Display display;
    // A size of 0 is the refusal, here for an empty width and for one that is too large.
    EXPECT_EQ(serve(display, args::BitmapSize{0, 16, 2}), 0u);
    EXPECT_EQ(serve(display, args::BitmapSize{20000, 16, 2}), 0u);
    const auto memory =
        static_cast<platform::ContextHandle>(serve(display, args::MakeMemoryContext{1, 2}));
    const std::uint8_t garbage[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The service gets a bare pointer with no length, so it has to tell from the bytes themselves
    // that this is no loaded picture.
    EXPECT_EQ(serve(display, args::PutBitmap{memory, garbage}), 0u);
    EXPECT_EQ(serve(display, args::PutBitmap{memory, nullptr}), 0u);
    // The refused puts must leave the context alive, so the first delete succeeds; the second
    // finds the handle gone and answers 0.
    EXPECT_EQ(serve(display, args::DeleteMemoryContext{memory}), 1u);
    EXPECT_EQ(serve(display, args::DeleteMemoryContext{memory}), 0u);
}

} // namespace
