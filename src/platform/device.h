/*
 * Gives callers plain function calls in place of gate records: a wrapper fills a local record,
 * passes it to call_service and narrows the answer to its own return type. The record is the
 * gate's sole argument, so its type has to tell which service is meant. Values are placed by
 * position, so their order must match the record's fields. Pointers go in as given, and what they
 * point at must stay valid for the call. Wrappers that return void drop the gate's answer, so
 * their callers get no failure from them. Handles tie the calls together: one obtained from a
 * wrapper is passed on to later ones.
 */
#pragma once
// Typed wrappers over the device service gate, one per service, named by
// role and commented with the number they raise. The tool calls these; a
// test that records the gate sees the number and the argument record.

#include "platform/gate.h"
#include "platform/service_args.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace platform::svc {

// Returns the full 32-bit answer, as send_message, default_procedure and send_to_item do; the
// 16-bit wrappers keep only the low half.
inline std::uint32_t dispatch(const Message* m) { // 1
    args::Dispatch a{m};
    return call_service(a);
}
// The second field is fixed at 0 here, so callers cannot set it. A message loop has to stop on a 0
// result.
inline std::uint16_t get_message(Message* m) { // 2; 0: the quit message
    args::GetMessage a{m, 0};
    return static_cast<std::uint16_t>(call_service(a));
}
// Returns nothing, so a caller that needs the receiver's answer has to use send_message.
inline void post_message(WindowHandle w, std::uint16_t m, std::uint16_t wp, LParam lp) { // 3
    args::PostMessage a{w, m, wp, lp};
    call_service(a);
}
inline void post_quit() { // 4
    args::PostQuit a{};
    call_service(a);
}
inline std::uint32_t send_message(WindowHandle w, std::uint16_t m, std::uint16_t wp,
                                  LParam lp) { // 5
    args::SendMessage a{w, m, wp, lp};
    return call_service(a);
}
inline WindowHandle create_window(std::uint16_t instance, const char* class_name) { // 6
    // The four zeros are fixed here; a caller chooses only the instance and the class name.
    args::CreateWindow a{instance, class_name, {0, 0, 0, 0}};
    return static_cast<WindowHandle>(call_service(a));
}
inline std::uint32_t default_procedure(WindowHandle w, std::uint16_t m, std::uint16_t wp,
                                       LParam lp) { // 8
    args::DefaultProcedure a{w, m, wp, lp};
    return call_service(a);
}
inline void destroy_window(WindowHandle w) { // 9
    args::DestroyWindow a{w};
    call_service(a);
}
inline std::uint16_t register_class(const WindowClass* record) { // 10; 0 fails
    args::RegisterClass a{record};
    return static_cast<std::uint16_t>(call_service(a));
}
inline std::uint16_t unregister_class(const char* class_name, std::uint16_t instance) { // 11
    args::UnregisterClass a{class_name, instance};
    return static_cast<std::uint16_t>(call_service(a));
}
inline void client_rect(WindowHandle w, Rect* rect) { // 13
    args::ClientRect a{w, rect};
    call_service(a);
}
inline void show_window(WindowHandle w, std::uint16_t mode) { // 16
    args::ShowWindow a{w, mode};
    call_service(a);
}
inline WindowHandle focused_window() { // 28
    args::FocusedWindow a{};
    return static_cast<WindowHandle>(call_service(a));
}
inline void stop_timer(WindowHandle w, std::uint16_t timer) { // 30
    args::StopTimer a{w, timer};
    call_service(a);
}
inline void set_focus(WindowHandle w) { // 31
    args::SetFocus a{w};
    call_service(a);
}
// The 16-bit interval limits one period to 65535 ms, about 65.5 seconds. Stopping the timer takes
// the same window and timer number.
inline void start_timer(WindowHandle w, std::uint16_t timer, std::uint16_t interval_ms) { // 32
    args::StartTimer a{w, timer, interval_ms};
    call_service(a);
}
// The record is writable here and const in end_paint: pass the same one to both, and keep it alive
// between the two calls.
inline ContextHandle begin_paint(WindowHandle w, PaintRecord* paint) { // 39
    args::BeginPaint a{w, paint};
    return static_cast<ContextHandle>(call_service(a));
}
inline void end_paint(WindowHandle w, const PaintRecord* paint) { // 40
    args::EndPaint a{w, paint};
    call_service(a);
}
inline void invalidate(WindowHandle w, const Rect* rect, std::uint16_t erase) { // 41
    args::Invalidate a{w, rect, erase};
    call_service(a);
}
inline void update(WindowHandle w) { // 43
    args::Update a{w};
    call_service(a);
}
inline std::int16_t modal_dialog(std::uint16_t instance, const char* template_name,
                                 WindowHandle owner, DialogProcedure procedure,
                                 std::uint32_t init_value) { // 44; -1 fails
    args::ModalDialog a{instance, template_name, owner, procedure, init_value};
    // The low 16 bits are read as signed, so 0xFFFF becomes -1. That value has to stay reserved
    // for failure.
    return static_cast<std::int16_t>(call_service(a));
}
inline void end_dialog(WindowHandle dialog, std::int16_t value) { // 45
    args::EndDialog a{dialog, value};
    call_service(a);
}
inline WindowHandle dialog_item(WindowHandle dialog, std::uint16_t id) { // 47
    args::DialogItem a{dialog, id};
    return static_cast<WindowHandle>(call_service(a));
}
inline std::uint32_t send_to_item(WindowHandle dialog, std::uint16_t id, std::uint16_t m,
                                  std::uint16_t wp, LParam lp) { // 48
    args::SendToItem a{dialog, id, m, wp, lp};
    return call_service(a);
}
inline void scroll(WindowHandle w, std::int16_t dx, std::int16_t dy, const Rect* rect) { // 49
    args::Scroll a{w, dx, dy, rect};
    call_service(a);
}
inline std::uint16_t message_box(WindowHandle owner, const char* text,
                                 std::uint16_t style) { // 61
    args::MessageBox a{owner, text, style};
    return static_cast<std::uint16_t>(call_service(a));
}
inline void fill_rect(ContextHandle dc, const Rect* rect) { // 66
    args::FillRect a{dc, rect};
    call_service(a);
}
// The caller holds the returned context until it gives it to delete_memory_context;
// release_context is for those from get_context.
inline ContextHandle make_memory_context(WindowHandle w, std::uint16_t kind) { // 67
    args::MakeMemoryContext a{w, kind};
    return static_cast<ContextHandle>(call_service(a));
}
inline void delete_memory_context(ContextHandle dc) { // 68
    args::DeleteMemoryContext a{dc};
    call_service(a);
}
inline ContextHandle get_context(WindowHandle w) { // 69
    args::GetContext a{w};
    return static_cast<ContextHandle>(call_service(a));
}
// Needs the window as well as the context, so a caller of get_context must keep both.
inline void release_context(WindowHandle w, ContextHandle dc) { // 70
    args::ReleaseContext a{w, dc};
    call_service(a);
}
inline void put_bitmap(ContextHandle dc, const void* bitmap) { // 71
    args::PutBitmap a{dc, bitmap};
    call_service(a);
}
inline std::uint16_t select_object(ContextHandle dc, std::uint16_t object) { // 72
    args::SelectObject a{dc, object};
    return static_cast<std::uint16_t>(call_service(a));
}
inline std::uint16_t set_background_color(ContextHandle dc, std::uint16_t colour) { // 73
    args::SetBackgroundColor a{dc, colour};
    return static_cast<std::uint16_t>(call_service(a));
}
inline std::uint16_t set_background_mode(ContextHandle dc, std::uint16_t mode) { // 74
    args::SetBackgroundMode a{dc, mode};
    return static_cast<std::uint16_t>(call_service(a));
}
inline std::uint16_t set_draw_color(ContextHandle dc, std::uint16_t colour) { // 77
    args::SetDrawColor a{dc, colour};
    return static_cast<std::uint16_t>(call_service(a));
}
// Takes only the end point; the start is the context's current position, which move_to sets
// beforehand.
inline void line_to(ContextHandle dc, std::int16_t x, std::int16_t y) { // 81
    args::LineTo a{dc, x, y};
    call_service(a);
}
inline void move_to(ContextHandle dc, std::int16_t x, std::int16_t y) { // 82
    args::MoveTo a{dc, x, y};
    call_service(a);
}
inline void block_copy(ContextHandle target, std::int16_t x, std::int16_t y, std::int16_t w,
                       std::int16_t h, ContextHandle source, std::int16_t sx,
                       std::int16_t sy) { // 88, plain copy 0x00CC0020
    // The copy code is split into 16-bit halves, low half first: 0x0020 and 0x00CC together make
    // 0x00CC0020. Swapping them would request another operation.
    args::BlockCopy a{target, x, y, w, h, source, sx, sy, 0x0020, 0x00CC};
    call_service(a);
}
inline std::uint16_t bitmap_size(std::uint16_t w, std::uint16_t h, std::uint16_t planes) { // 90
    args::BitmapSize a{w, h, planes};
    // Only 16 bits survive, so an answer of 65536 would read as 0.
    return static_cast<std::uint16_t>(call_service(a));
}
inline void* load_bitmap(const char* module, const char* name, void* buffer) { // 92
    // The last field is the result slot. It starts as null, so it stays null when the service
    // stores nothing there.
    args::LoadBitmap a{module, name, buffer, nullptr};
    call_service(a);
    // The pointer comes from the record, not from the gate's return value, so it can be read only
    // after the call.
    return a.result;
}
// The length is the caller's to supply; nothing here measures the text.
inline void draw_text(ContextHandle dc, std::int16_t x, std::int16_t y, const char* text,
                      std::uint16_t count) { // 96
    args::DrawText a{dc, x, y, text, count};
    call_service(a);
}
inline std::uint16_t start_application() { // 97; 0 fails
    args::StartApplication a{};
    return static_cast<std::uint16_t>(call_service(a));
}
inline void end_application(std::uint16_t instance) { // 98
    args::EndApplication a{instance};
    call_service(a);
}
inline void start_program(const char* path) { // 102
    args::StartProgram a{path};
    call_service(a);
}
inline std::uint16_t help(WindowHandle w, const char* file, std::uint16_t topic) { // 103
    args::Help a{w, file, topic};
    return static_cast<std::uint16_t>(call_service(a));
}
inline std::uint16_t character_input(WindowHandle w, std::uint16_t request,
                                     std::uint16_t value) { // 127
    args::CharacterInput a{w, request, value};
    return static_cast<std::uint16_t>(call_service(a));
}
// The result is the bar number that fill_button_bar and drop_button_bar take, so check it for 0
// before using it there.
inline std::uint16_t make_button_bar(std::uint16_t instance, WindowHandle w) { // 128; 0 fails
    args::MakeButtonBar a{instance, w};
    return static_cast<std::uint16_t>(call_service(a));
}
inline void drop_button_bar(std::uint16_t bar) { // 129
    args::DropButtonBar a{bar};
    call_service(a);
}
// The table is untyped, so the compiler cannot check that its layout is the one the service reads.
inline std::uint16_t fill_button_bar(std::uint16_t bar, const void* table) { // 130; 0 fails
    args::FillButtonBar a{bar, table};
    return static_cast<std::uint16_t>(call_service(a));
}
// Takes a writable message, as message_filter_early does, so do not count on its fields being
// unchanged afterwards.
inline std::uint16_t message_filter_late(Message* m) { // 142; nonzero: taken
    args::MessageFilterLate a{m};
    return static_cast<std::uint16_t>(call_service(a));
}
inline std::uint16_t message_filter_early(Message* m) { // 144; nonzero: taken
    args::MessageFilterEarly a{m};
    return static_cast<std::uint16_t>(call_service(a));
}
// Test for exactly 1; another nonzero answer is not stated to mean usable.
inline std::uint16_t card_power(std::uint16_t request) { // 158; 1: usable
    args::CardPower a{request};
    return static_cast<std::uint16_t>(call_service(a));
}
inline std::uint16_t backup_battery_state() { // 170
    args::BackupBatteryState a{};
    return static_cast<std::uint16_t>(call_service(a));
}
inline std::uint16_t power_state() { // 177
    // With no values to pass, the empty record serves only to select the service.
    args::PowerState a{};
    return static_cast<std::uint16_t>(call_service(a));
}
inline void child_run_ended() { // 180
    args::ChildRunEnded a{};
    call_service(a);
}
inline void child_run_starting() { // 181
    args::ChildRunStarting a{};
    call_service(a);
}

// 99: formats into a buffer of `capacity` bytes; returns the length written.
std::uint16_t format_text(char* buffer, std::size_t capacity, const char* format,
                          std::initializer_list<args::FormatArg> arguments);

// Argument makers for format_text.
inline args::FormatArg fmt_signed(std::int32_t v) {
    // The kind tells which slot holds the value and the others stay empty: -5 gives Signed, -5, 0,
    // null, while fmt_unsigned(40000) gives Unsigned, 0, 40000, null.
    return {args::FormatArg::Kind::Signed, v, 0, nullptr};
}
inline args::FormatArg fmt_unsigned(std::uint32_t v) {
    return {args::FormatArg::Kind::Unsigned, 0, v, nullptr};
}
// Stores the pointer without copying the text, so the string must live until format_text has
// returned.
inline args::FormatArg fmt_text(const char* v) {
    return {args::FormatArg::Kind::Text, 0, 0, v};
}

} // namespace platform::svc
