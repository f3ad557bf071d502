#pragma once
// The records the tool and the terminal's window system exchange: messages,
// rectangles, paint records, window classes and the procedure types the
// system calls back.

#include <cstdint>

namespace platform {

// The 32-bit message parameter. It carries a far pointer as often as a
// number, so on the host it is as wide as a pointer.
using LParam = std::uintptr_t;

using WindowHandle = std::uint16_t;
using ContextHandle = std::uint16_t;

using WindowProcedure = std::uint32_t (*)(WindowHandle window, std::uint16_t message,
                                          std::uint16_t wparam, LParam lparam);
using DialogProcedure = std::int16_t (*)(WindowHandle dialog, std::uint16_t message,
                                         std::uint16_t wparam, LParam lparam);

// Message record filled by service 2 and handed to services 144, 142 and 1.
struct Message {
    WindowHandle window = 0;
    std::uint16_t message = 0;
    std::uint16_t wparam = 0;
    LParam lparam = 0;
    std::uint32_t time = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

struct Rect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

// Filled by begin paint (39) and handed back to end paint (40).
struct PaintRecord {
    ContextHandle context = 0;
    std::uint16_t erase = 0;
    Rect area{};
    std::uint8_t reserved[20]{};
};
static_assert(sizeof(PaintRecord) == 32);

// Window class record of service 10, fields in the order the system reads.
struct WindowClass {
    WindowProcedure procedure = nullptr;
    std::uint16_t instance = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    const char* class_name = nullptr;
};

// Messages the tool and the system exchange by number.
namespace msg {
inline constexpr std::uint16_t kCreate = 0x0001;
inline constexpr std::uint16_t kDestroy = 0x0002;
inline constexpr std::uint16_t kSetRedraw = 0x000B;
inline constexpr std::uint16_t kSetText = 0x000C;
inline constexpr std::uint16_t kPaint = 0x000F;
inline constexpr std::uint16_t kClose = 0x0010;
inline constexpr std::uint16_t kSetFont = 0x0030;
inline constexpr std::uint16_t kKeyDown = 0x0100;
inline constexpr std::uint16_t kChar = 0x0102;
inline constexpr std::uint16_t kDialogInit = 0x0110;
inline constexpr std::uint16_t kCommand = 0x0111;
inline constexpr std::uint16_t kTimer = 0x0113;
inline constexpr std::uint16_t kPenMove = 0x0200;
// Edit field.
inline constexpr std::uint16_t kEditSetSelection = 0x0401;
inline constexpr std::uint16_t kEditSetBuffer = 0x040F;
inline constexpr std::uint16_t kEditSetLimit = 0x0415;
// List.
inline constexpr std::uint16_t kListAdd = 0x0402;
inline constexpr std::uint16_t kListClear = 0x0405;
inline constexpr std::uint16_t kListSelect = 0x0407;
inline constexpr std::uint16_t kListSelection = 0x0409;
inline constexpr std::uint16_t kListItemText = 0x040A;
inline constexpr std::uint16_t kListSetStorage = 0x0425;
// The system's focus-move request to a dialog.
inline constexpr std::uint16_t kFocusMove = 0x0580;
} // namespace msg

// Message box styles and the buttons they answer with.
namespace box {
inline constexpr std::uint16_t kStyleOk = 0;
inline constexpr std::uint16_t kStyleYesNo = 4;
inline constexpr std::uint16_t kStyleRetryCancel = 5;
inline constexpr std::uint16_t kOk = 1;
inline constexpr std::uint16_t kCancel = 2;
inline constexpr std::uint16_t kRetry = 4;
inline constexpr std::uint16_t kYes = 6;
inline constexpr std::uint16_t kNo = 7;
} // namespace box

} // namespace platform
