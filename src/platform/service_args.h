/*
 * Ties each service number to the shape of its arguments through the static kId, which
 * call_service reads to pass number and record address together. The gate sees a void pointer and
 * has to pick the record type from the number, so both sides must agree on the fields. Results
 * come back as the gate's return value or through writable pointers and result fields. Apart from
 * FormatArg, the fields have no defaults, so a caller sets them before the call.
 */
#pragma once
// One argument record per device service, fields in the order the caller
// pushes them. The gate hands the terminal the service number and the
// record; a service with a far-pointer result writes it into the record.

#include "platform/service.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::args {

// Takes the message as const, while GetMessage and both filters get a writable pointer, so a
// change made by a filter is visible here if the same Message is passed on.
struct Dispatch {
    static constexpr Service kId = Service::Dispatch;
    const Message* message;
};
struct GetMessage {
    static constexpr Service kId = Service::GetMessage;
    Message* message;
    std::uint16_t reserved; // always 0
};
struct PostMessage {
    static constexpr Service kId = Service::PostMessage;
    WindowHandle window;
    std::uint16_t message;
    std::uint16_t wparam;
    // Pointer-wide, so a host pointer can be cast into it; a 32-bit field would lose the upper
    // half on a 64-bit host.
    LParam lparam;
};
// Has no arguments, yet call_service takes a non-const reference, so the caller still needs a
// named record and cannot pass a temporary.
struct PostQuit {
    static constexpr Service kId = Service::PostQuit;
};
struct SendMessage {
    static constexpr Service kId = Service::SendMessage;
    WindowHandle window;
    std::uint16_t message;
    std::uint16_t wparam;
    LParam lparam;
};
struct CreateWindow {
    static constexpr Service kId = Service::CreateWindow;
    std::uint16_t instance;
    const char* class_name;
    std::uint16_t reserved[4]; // always 0
};
struct DefaultProcedure {
    static constexpr Service kId = Service::DefaultProcedure;
    WindowHandle window;
    std::uint16_t message;
    std::uint16_t wparam;
    LParam lparam;
};
struct DestroyWindow {
    static constexpr Service kId = Service::DestroyWindow;
    WindowHandle window;
};
struct RegisterClass {
    static constexpr Service kId = Service::RegisterClass;
    const WindowClass* record;
};
struct UnregisterClass {
    static constexpr Service kId = Service::UnregisterClass;
    const char* class_name;
    std::uint16_t instance;
};
struct ClientRect {
    static constexpr Service kId = Service::ClientRect;
    WindowHandle window;
    Rect* rect;
};
struct ShowWindow {
    static constexpr Service kId = Service::ShowWindow;
    WindowHandle window;
    std::uint16_t mode;
};
// No field can carry the handle back, so the answer has to be the gate's return value, where 0 is
// also what a missing gate gives.
struct FocusedWindow {
    static constexpr Service kId = Service::FocusedWindow;
};
struct StopTimer {
    static constexpr Service kId = Service::StopTimer;
    WindowHandle window;
    std::uint16_t timer;
};
struct SetFocus {
    static constexpr Service kId = Service::SetFocus;
    WindowHandle window;
};
struct StartTimer {
    static constexpr Service kId = Service::StartTimer;
    WindowHandle window;
    std::uint16_t timer;
    // Sixteen bits, so the longest interval is 65535 ms, about 65.5 seconds.
    std::uint16_t interval_ms;
};
// BeginPaint and EndPaint form a pair around the drawing: the same PaintRecord is filled here and
// handed back there, so it must stay alive in between.
struct BeginPaint {
    static constexpr Service kId = Service::BeginPaint;
    WindowHandle window;
    PaintRecord* paint;
};
struct EndPaint {
    static constexpr Service kId = Service::EndPaint;
    WindowHandle window;
    const PaintRecord* paint;
};
struct Invalidate {
    static constexpr Service kId = Service::Invalidate;
    WindowHandle window;
    const Rect* rect; // null: the whole window
    std::uint16_t erase;
};
struct Update {
    static constexpr Service kId = Service::Update;
    WindowHandle window;
};
struct ModalDialog {
    static constexpr Service kId = Service::ModalDialog;
    std::uint16_t instance;
    const char* template_name; // Shift-JIS
    WindowHandle owner;
    DialogProcedure procedure;
    std::uint32_t init_value;
};
struct EndDialog {
    static constexpr Service kId = Service::EndDialog;
    WindowHandle dialog;
    std::int16_t value;
};
struct DialogItem {
    static constexpr Service kId = Service::DialogItem;
    WindowHandle dialog;
    std::uint16_t id;
};
struct SendToItem {
    static constexpr Service kId = Service::SendToItem;
    WindowHandle dialog;
    std::uint16_t id;
    std::uint16_t message;
    std::uint16_t wparam;
    LParam lparam;
};
struct Scroll {
    static constexpr Service kId = Service::Scroll;
    WindowHandle window;
    std::int16_t dx;
    std::int16_t dy;
    const Rect* rect;
};
// style takes a box::kStyle value and the answer is one of the box button values. The two sets
// overlap: 4 is kStyleYesNo going in but kRetry coming out.
struct MessageBox {
    static constexpr Service kId = Service::MessageBox;
    WindowHandle owner;
    const char* text; // Shift-JIS, "\n" breaks the line
    std::uint16_t style;
};
struct FillRect {
    static constexpr Service kId = Service::FillRect;
    ContextHandle context;
    // With both edges included, left 0 and right 9 cover 10 columns, and a rectangle with left
    // equal to right is still one column wide.
    const Rect* rect; // right and bottom edges included
};
// A context made here is given back through DeleteMemoryContext by its handle alone; one from
// GetContext goes to ReleaseContext, which also wants the window.
struct MakeMemoryContext {
    static constexpr Service kId = Service::MakeMemoryContext;
    WindowHandle window;
    std::uint16_t kind; // 2
};
struct DeleteMemoryContext {
    static constexpr Service kId = Service::DeleteMemoryContext;
    ContextHandle context;
};
struct GetContext {
    static constexpr Service kId = Service::GetContext;
    WindowHandle window;
};
struct ReleaseContext {
    static constexpr Service kId = Service::ReleaseContext;
    WindowHandle window;
    ContextHandle context;
};
struct PutBitmap {
    static constexpr Service kId = Service::PutBitmap;
    ContextHandle context;
    const void* bitmap;
};
struct SelectObject {
    static constexpr Service kId = Service::SelectObject;
    ContextHandle context;
    std::uint16_t object;
};
struct SetBackgroundColor {
    static constexpr Service kId = Service::SetBackgroundColor;
    ContextHandle context;
    std::uint16_t colour;
};
struct SetBackgroundMode {
    static constexpr Service kId = Service::SetBackgroundMode;
    ContextHandle context;
    std::uint16_t mode;
};
struct SetDrawColor {
    static constexpr Service kId = Service::SetDrawColor;
    ContextHandle context;
    std::uint16_t colour;
};
struct LineTo {
    static constexpr Service kId = Service::LineTo;
    ContextHandle context;
    std::int16_t x;
    std::int16_t y;
};
struct MoveTo {
    static constexpr Service kId = Service::MoveTo;
    ContextHandle context;
    std::int16_t x;
    std::int16_t y;
};
// One width and height serve both sides, so the record cannot ask for scaling. The operation code
// is split into 16-bit halves: 0x00CC over 0x0020 is 0x00CC0020.
struct BlockCopy {
    static constexpr Service kId = Service::BlockCopy;
    ContextHandle target;
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    ContextHandle source;
    std::int16_t source_x;
    std::int16_t source_y;
    std::uint16_t operation_low;  // 0x0020
    std::uint16_t operation_high; // 0x00CC: plain copy
};
// Ask for the size before LoadBitmap, since that record has no size field and relies on the
// caller's buffer being large enough.
struct BitmapSize {
    static constexpr Service kId = Service::BitmapSize;
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t planes; // 2
};
struct LoadBitmap {
    static constexpr Service kId = Service::LoadBitmap;
    const char* module; // null: the application's own resources
    const char* name;
    void* buffer; // at least the bitmap size (service 90) bytes
    // Set this to null before the call: with no gate installed the record is left untouched, and
    // an old pointer would pass for a loaded bitmap.
    void* result; // out: the bitmap, null on failure
};
struct DrawText {
    static constexpr Service kId = Service::DrawText;
    ContextHandle context;
    std::int16_t x;
    std::int16_t y;
    const char* text; // Shift-JIS
    std::uint16_t count;
};
struct StartApplication {
    static constexpr Service kId = Service::StartApplication;
};
struct EndApplication {
    static constexpr Service kId = Service::EndApplication;
    std::uint16_t instance;
};

// One argument of the text formatter.
struct FormatArg {
    // The three value members sit side by side and not in a union, so those that kind does not
    // select can keep their zero or null defaults.
    enum class Kind : std::uint8_t { Signed, Unsigned, Text };
    Kind kind = Kind::Signed;
    std::int32_t signed_value = 0;
    std::uint32_t unsigned_value = 0;
    const char* text = nullptr;
};
// capacity counts the ending NUL: with 8, at most 7 bytes of text fit. It must be at least 1.
struct FormatText {
    static constexpr Service kId = Service::FormatText;
    char* buffer;
    std::size_t capacity; // the output is cut to capacity - 1 bytes and ends in NUL
    const char* format;   // the printf forms %d %u %ld %lu %s %x %X with flags, width, precision
    // A span does not own its elements, so the FormatArg array has to outlive the call.
    std::span<const FormatArg> arguments;
};
struct StartProgram {
    static constexpr Service kId = Service::StartProgram;
    const char* path;
};
struct Help {
    static constexpr Service kId = Service::Help;
    WindowHandle window;
    const char* file;
    std::uint16_t topic;
};
// The character input facility: the request kind and its value, as the
// dialogs pass them (for example 0x10 with an input mode, 0x60, 4, 0x61).
struct CharacterInput {
    static constexpr Service kId = Service::CharacterInput;
    WindowHandle window;
    std::uint16_t request;
    std::uint16_t value;
};
struct MakeButtonBar {
    static constexpr Service kId = Service::MakeButtonBar;
    std::uint16_t instance;
    WindowHandle window;
};
struct DropButtonBar {
    static constexpr Service kId = Service::DropButtonBar;
    std::uint16_t bar;
};
struct FillButtonBar {
    static constexpr Service kId = Service::FillButtonBar;
    std::uint16_t bar;
    // The pointer is untyped and carries no length, so the count at the start must match the
    // labels that follow.
    const void* table; // count, then 10-byte labels each followed by a command; null clears
};
struct MessageFilterLate {
    static constexpr Service kId = Service::MessageFilterLate;
    Message* message;
};
struct MessageFilterEarly {
    static constexpr Service kId = Service::MessageFilterEarly;
    Message* message;
};
struct CardPower {
    static constexpr Service kId = Service::CardPower;
    std::uint16_t request; // 5
};
// This record and the ones below carry nothing in; the number alone is the request, and an answer
// fits only in the return value.
struct BackupBatteryState {
    static constexpr Service kId = Service::BackupBatteryState;
};
struct PowerState {
    static constexpr Service kId = Service::PowerState;
};
struct ChildRunEnded {
    static constexpr Service kId = Service::ChildRunEnded;
};
struct ChildRunStarting {
    static constexpr Service kId = Service::ChildRunStarting;
};

} // namespace platform::args
