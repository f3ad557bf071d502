#pragma once
// Where the title bar draws and with what: its fixed places in the main
// window (edges included) and the terminal's drawing values.

#include "platform/types.h"

#include <cstdint>

namespace titlebar::place {

inline constexpr platform::Rect kBar{0, 0, 639, 19};
inline constexpr platform::Rect kPowerIcon{569, 1, 604, 19};
inline constexpr platform::Rect kClock{605, 1, 638, 18};
inline constexpr std::int16_t kBitmapX = 1;
inline constexpr std::int16_t kBitmapY = 1;
inline constexpr std::int16_t kBitmapSide = 18;
inline constexpr std::int16_t kTitleX = 20;
inline constexpr std::int16_t kTitleY = 2;
inline constexpr std::int16_t kLineY = 20;
inline constexpr std::int16_t kLineRight = 639;

inline constexpr std::uint16_t kBackground = 0x0700;
inline constexpr std::uint16_t kText = 0x0100;
inline constexpr std::uint16_t kTitleFont = 0x3000;
inline constexpr std::uint16_t kClockFont = 0x2000;
inline constexpr std::uint16_t kDarkPen = 0x0800;
inline constexpr std::uint16_t kLightPen = 0x0F00;
inline constexpr std::uint16_t kLinePen = 0x0111;
inline constexpr std::uint16_t kStartPen = 0x0100;
inline constexpr std::uint16_t kOpaque = 1; // background mode while filling and writing
inline constexpr std::uint16_t kMemoryContextKind = 2;

inline constexpr const char* kSharedModule = "i:\\unishell.dll";

} // namespace titlebar::place
