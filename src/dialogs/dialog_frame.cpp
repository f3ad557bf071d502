/*
 * Holds the steps the job's dialogs share: ending, cancelling, setting up controls and painting
 * the frame. Closing and Escape work by posting messages to the dialog, so the handler that asked
 * for them runs to its end first and the dialog's own procedure does the work later. The control
 * helpers address a control by dialog and id.
 */
#include "dialogs/dialog_frame.h"

#include "core/job_state.h"
#include "platform/device.h"

namespace dialogs {

namespace {
// Drawing objects of the frame: the pen kept and put back, the light and
// dark edges and the separator.
constexpr std::uint16_t kFramePen = 0x700;
constexpr std::uint16_t kLightEdge = 0xF12;
constexpr std::uint16_t kDarkEdge = 0x812;
constexpr std::uint16_t kSeparator = 0x811;
constexpr std::int16_t kSeparatorDrop = 23; // under the heading
} // namespace

void post_dialog_close(platform::WindowHandle dialog, std::uint16_t result) {
    platform::svc::post_message(dialog, platform::msg::kClose, result, 0);
}

void press_on_escape(platform::WindowHandle dialog, std::uint16_t key, std::uint16_t cancel) {
    if (key == 0x1B) {
        platform::svc::post_message(dialog, platform::msg::kCommand, cancel, 0);
    }
}

// The dialog ends with 1, just as after OK, so the return value can't tell the two apart. Whoever
// opened it has to look at job_cancelled.
void cancel_job(platform::WindowHandle dialog) {
    core::job_state.job_cancelled = 1;
    post_dialog_close(dialog, 1);
}

void set_control_font(platform::WindowHandle dialog, std::uint16_t id, std::uint16_t font) {
    platform::svc::send_to_item(dialog, id, platform::msg::kSetFont, font, 0);
}

// The text travels as a pointer in lParam, so it must be valid while the message is being sent.
void set_control_text(platform::WindowHandle dialog, std::uint16_t id, const char* text) {
    platform::svc::send_to_item(dialog, id, platform::msg::kSetText, 0,
                                reinterpret_cast<platform::LParam>(text));
}

void focus_control(platform::WindowHandle dialog, std::uint16_t id) {
    platform::svc::set_focus(platform::svc::dialog_item(dialog, id));
}

// Draws the light edge up the left side and along the top, then the dark edge down the right side
// and back along the bottom. In a client area of 200 by 100 from (0, 0), the light line runs (1,
// 99), (1, 1), (199, 1) and the dark one goes on to (199, 99) and (1, 99).
void paint_dialog_frame(platform::WindowHandle dialog, std::uint16_t kind) {
    platform::Rect r;
    platform::svc::client_rect(dialog, &r);
    platform::PaintRecord paint;
    const platform::ContextHandle dc = platform::svc::begin_paint(dialog, &paint);
    const std::uint16_t kept = platform::svc::select_object(dc, kFramePen);
    const auto at = [](std::int16_t base, int offset) {
        return static_cast<std::int16_t>(base + offset);
    };

    platform::svc::select_object(dc, kLightEdge);
    platform::svc::move_to(dc, at(r.left, 1), at(r.bottom, -1));
    platform::svc::line_to(dc, at(r.left, 1), at(r.top, 1));
    platform::svc::line_to(dc, at(r.right, -1), at(r.top, 1));

    // No move_to is needed here: the dark line starts at the top right corner, where the light one
    // stopped. Keep the two parts in this order.
    platform::svc::select_object(dc, kDarkEdge);
    platform::svc::line_to(dc, at(r.right, -1), at(r.bottom, -1));
    platform::svc::line_to(dc, at(r.left, 1), at(r.bottom, -1));

    if (kind == kind::kDestination || kind == kind::kFileName) {
        platform::svc::select_object(dc, kSeparator);
        platform::svc::move_to(dc, at(r.left, 2), at(r.top, kSeparatorDrop));
        platform::svc::line_to(dc, at(r.right, -2), at(r.top, kSeparatorDrop));
    }

    // The object selected before painting goes back into the context before end_paint gives the
    // context up.
    platform::svc::select_object(dc, kept);
    platform::svc::end_paint(dialog, &paint);
}

} // namespace dialogs
