/*
 * Makes the built-in pictures as grey-level bytes, one per pixel, and lists them in a table with
 * module, name and size. Some are converted from text drawings by from_text(), the battery icons
 * are computed by battery(), and both take their greys from level_of(). The whole set is built
 * once, on the first call of builtin_bitmaps(), and the table points into the pixel vectors kept
 * beside it.
 */
#include "resources/bitmaps.h"

#include <array>
#include <cstddef>
#include <vector>

namespace terminal {

namespace {

// Pictures drawn as text: '#' near black, '+' dark grey, '-' the window's
// grey (so that icons sit on the bar without a box), ':' light grey,
// '.' white.
std::uint8_t level_of(char c) {
    // White is the default case, so a mistyped character in a drawing shows as a white pixel
    // rather than an error.
    switch (c) {
    case '#':
        return 1;
    case '+':
        return 4;
    case '-':
        return 7;
    case ':':
        return 11;
    default:
        return 15;
    }
}

// The tool's mark: a closed carton held by a zipped band.
constexpr std::array<std::string_view, 18> kArchiveBox{
    "------------------", //
    "--##############--", //
    "-#..............#-", //
    "-#..............#-", //
    "-################-", //
    "-#.....#++#.....#-", //
    "-#.....#..#.....#-", //
    "-#.....#++#.....#-", //
    "-#.....#..#.....#-", //
    "-#.....#++#.....#-", //
    "-#.....#..#.....#-", //
    "-#.....####.....#-", //
    "-#.....#::#.....#-", //
    "-#.....####.....#-", //
    "-#..............#-", //
    "-#..............#-", //
    "-################-", //
    "------------------", //
};

// The size is given again as 14 by 14 in the table below; a drawing that changes shape needs both
// changed.
constexpr std::array<std::string_view, 14> kMainsPlug{
    "--------------", //
    "---#-----#----", //
    "---#-----#----", //
    "---#-----#----", //
    "-###########--", //
    "-#.........#--", //
    "-#.........#--", //
    "-#.........#--", //
    "--#.......#---", //
    "---#.....#----", //
    "----##.##-----", //
    "------#-------", //
    "------#-------", //
    "------#-------", //
};

constexpr std::array<std::string_view, 14> kBackupWarning{
    "------##------", //
    "------##------", //
    "-----#..#-----", //
    "-----#..#-----", //
    "----#.##.#----", //
    "----#.##.#----", //
    "---#..##..#---", //
    "---#..##..#---", //
    "--#...##...#--", //
    "--#........#--", //
    "-#....##....#-", //
    "-#....##....#-", //
    "##############", //
    "--------------", //
};

// Joins the rows without padding or a width check, so a row of the wrong length would shift all
// pixels after it. The 18 rows of 18 in kArchiveBox give 324 bytes.
template <std::size_t Rows>
std::vector<std::uint8_t> from_text(const std::array<std::string_view, Rows>& rows) {
    std::vector<std::uint8_t> pixels;
    for (std::string_view row : rows) {
        for (char c : row) {
            pixels.push_back(level_of(c));
        }
    }
    return pixels;
}

constexpr int kBatteryWidth = 34;
constexpr int kBatteryHeight = 16;

// A battery lying on its side with three cells, `filled` of them dark.
std::vector<std::uint8_t> battery(int filled) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kBatteryWidth * kBatteryHeight),
                                     level_of('-'));
    // Row-major index with no bounds check: (1, 1) is 1 * 34 + 1 = 35. The loops below stay within
    // x 1-32 and y 1-14.
    auto set = [&](int x, int y, char c) {
        pixels[static_cast<std::size_t>(y) * std::size_t{kBatteryWidth} +
               static_cast<std::size_t>(x)] = level_of(c);
    };
    for (int y = 1; y <= 14; ++y) {
        for (int x = 1; x <= 29; ++x) {
            const bool edge = x == 1 || x == 29 || y == 1 || y == 14;
            set(x, y, edge ? '#' : '.');
        }
    }
    // The contact at the right end, joined to the case's edge at x = 29.
    for (int y = 5; y <= 10; ++y) {
        for (int x = 30; x <= 32; ++x) {
            set(x, y, '#');
        }
    }
    for (int cell = 0; cell < 3; ++cell) {
        // Cells are six wide with a gap of two: columns 4-9, 12-17 and 20-25. With filled = 2 the
        // first two are dark and the third is light grey.
        const int left = 4 + cell * 8;
        for (int y = 4; y <= 11; ++y) {
            for (int x = left; x <= left + 5; ++x) {
                set(x, y, cell < filled ? '#' : ':');
            }
        }
    }
    return pixels;
}

// Members are initialised in the order declared, so table must stay last: it takes data() from the
// vectors above. A copy's table would still point into the original's vectors.
struct Pictures {
    std::vector<std::uint8_t> archive_box = from_text(kArchiveBox);
    // The lowest picture, BTL0, still has one dark cell; none is drawn empty.
    std::vector<std::uint8_t> low = battery(1);
    std::vector<std::uint8_t> half = battery(2);
    std::vector<std::uint8_t> full = battery(3);
    std::vector<std::uint8_t> plug = from_text(kMainsPlug);
    std::vector<std::uint8_t> warning = from_text(kBackupWarning);
    std::array<BuiltinBitmap, 6> table{{
        {"", "ZORVELT_KB", 18, 18, archive_box.data()},
        {kSharedPictureModule, "BTL0", kBatteryWidth, kBatteryHeight, low.data()},
        {kSharedPictureModule, "BTL1", kBatteryWidth, kBatteryHeight, half.data()},
        {kSharedPictureModule, "BTL2", kBatteryWidth, kBatteryHeight, full.data()},
        {kSharedPictureModule, "AC", 14, 14, plug.data()},
        {kSharedPictureModule, "LITHIUM", 14, 14, warning.data()},
    }};
};

} // namespace

std::span<const BuiltinBitmap> builtin_bitmaps() {
    // Static, so the returned span and its pixel pointers stay valid after the call, until the
    // program exits.
    static const Pictures pictures;
    return pictures.table;
}

} // namespace terminal
