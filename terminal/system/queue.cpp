// The message queue: posting, sending and dispatching, the default
// procedure, paint messages made when the queue is empty, timers on virtual
// time, and the wait for the user, which asks the user agent.

#include "common/interruption.h"
#include "system/private/state.h"

#include <algorithm>

namespace terminal {

using namespace sys;
namespace msg = platform::msg;

void System::Impl::post(WindowHandle window, std::uint16_t message, std::uint16_t wparam,
                        LParam lparam) {
    platform::Message m;
    m.window = window;
    m.message = message;
    m.wparam = wparam;
    m.lparam = lparam;
    m.time = static_cast<std::uint32_t>(now_ms);
    queue.push_back({m, false});
}

std::uint32_t System::Impl::deliver(WindowHandle window, std::uint16_t message,
                                    std::uint16_t wparam, LParam lparam, bool sent) {
    Window* w = find(window);
    if (w == nullptr) {
        return 0;
    }
    switch (w->kind) {
    case WindowKind::Tool: {
        if (recorder != nullptr) {
            recorder->record({window, message, wparam, lparam, false, sent});
        }
        const platform::WindowProcedure procedure = w->procedure;
        return procedure != nullptr ? procedure(window, message, wparam, lparam) : 0;
    }
    case WindowKind::Dialog: {
        if (recorder != nullptr) {
            recorder->record({window, message, wparam, lparam, true, sent});
        }
        if (message == msg::kCommand) {
            record_button(*w, wparam);
        }
        const platform::DialogProcedure procedure = w->dialog_procedure;
        const std::int16_t answer =
            procedure != nullptr ? procedure(window, message, wparam, lparam) : std::int16_t{0};
        if (message == msg::kKeyDown) {
            dialog_key(window, wparam);
        }
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(answer));
    }
    case WindowKind::Control:
    case WindowKind::BarButton:
        return control_procedure(*w, message, wparam, lparam);
    case WindowKind::MessageBox:
    case WindowKind::Help:
        if (message == msg::kKeyDown) {
            box_key(wparam);
        }
        return 0;
    }
    return 0;
}

std::uint32_t System::Impl::dispatch(const platform::Message& message) {
    const std::uint32_t answer =
        deliver(message.window, message.message, message.wparam, message.lparam, false);
    // A window that leaves its paint message unanswered is painted plainly,
    // so that the same message is not made again and again.
    if (message.message == msg::kPaint) {
        if (const Window* w = find(message.window); w != nullptr && !w->invalid.empty()) {
            default_paint(message.window);
        }
    }
    return answer;
}

std::uint32_t System::Impl::default_procedure(WindowHandle window, std::uint16_t message,
                                              std::uint16_t, LParam) {
    switch (message) {
    case msg::kClose:
        destroy_window(window);
        return 0;
    case msg::kPaint:
        default_paint(window);
        return 0;
    default:
        return 0;
    }
}

std::optional<Queued> System::Impl::take_queued() {
    while (!queue.empty()) {
        Queued q = queue.front();
        queue.pop_front();
        if (abandoned && ++abandoned_deliveries > kAbandonBudget) {
            queue.clear();
            return Queued{platform::Message{0, kQuit, 0, 0, 0, 0, 0}, true};
        }
        if (q.quit || q.message.window == 0 || find(q.message.window) != nullptr) {
            return q;
        }
        // Messages for windows that are gone are dropped.
    }
    return std::nullopt;
}

std::optional<platform::Message> System::Impl::take_paint() {
    for (;;) {
        Window* found = nullptr;
        for (const WindowHandle h : paint_order()) {
            Window* w = find(h);
            if (w != nullptr && w->visible && !w->invalid.empty()) {
                found = w;
                break;
            }
        }
        if (found == nullptr) {
            return std::nullopt;
        }
        if (found->kind == WindowKind::Tool || found->kind == WindowKind::Dialog) {
            platform::Message m;
            m.window = found->handle;
            m.message = msg::kPaint;
            m.time = static_cast<std::uint32_t>(now_ms);
            return m;
        }
        // The system's own windows paint themselves at once.
        paint_system_window(*found);
    }
}

System::Impl::ModalTurn System::Impl::modal_turn(bool& quit_seen) {
    // Once the user has closed the tool's window, a wait opened after it
    // (the key wait's completion dialog, a box the closing shows) ends at
    // once as at a quit, so one close ends the run wherever the tool waits.
    if (closed_by_user && find(main) == nullptr) {
        quit_seen = true;
        return ModalTurn::Quit;
    }
    if (std::optional<Queued> q = take_queued()) {
        if (q->quit) {
            quit_seen = true;
            return ModalTurn::Quit;
        }
        dispatch(q->message);
        return ModalTurn::Went;
    }
    if (std::optional<platform::Message> paint = take_paint()) {
        dispatch(*paint);
        return ModalTurn::Went;
    }
    return idle() ? ModalTurn::Went : ModalTurn::GaveUp;
}

std::uint32_t System::Impl::get_message(platform::Message* out) {
    platform::Message quit{0, kQuit, 0, 0, static_cast<std::uint32_t>(now_ms), 0, 0};
    for (;;) {
        if (std::optional<Queued> q = take_queued()) {
            if (out != nullptr) {
                *out = q->message;
            }
            quit_delivered = quit_delivered || q->quit;
            return q->quit ? 0 : 1;
        }
        if (std::optional<platform::Message> paint = take_paint()) {
            if (out != nullptr) {
                *out = *paint;
            }
            return 1;
        }
        // An application whose window is gone and whose quit was taken (by
        // a nested wait, say) hears quit again rather than waiting forever.
        if (quit_delivered && find(main) == nullptr) {
            if (out != nullptr) {
                *out = quit;
            }
            return 0;
        }
        if (!idle()) {
            // Given up: close the tool's window once, then answer quit.
            if (!close_posted && find(main) != nullptr) {
                close_posted = true;
                post(main, msg::kClose, 0, 0);
                continue;
            }
            if (out != nullptr) {
                *out = quit;
            }
            return 0;
        }
    }
}

bool System::Impl::idle() {
    if (wait_until) {
        // Virtual time: run to the next timer that falls due within the wait.
        Timer* next = nullptr;
        for (Timer& t : timers) {
            if (t.due_ms <= *wait_until && (next == nullptr || t.due_ms < next->due_ms)) {
                next = &t;
            }
        }
        if (next == nullptr) {
            now_ms = *wait_until;
            wait_until.reset();
            return true;
        }
        now_ms = std::max(now_ms, next->due_ms);
        next->due_ms += next->interval_ms;
        const WindowHandle window = next->window;
        const std::uint16_t id = next->id;
        // One timer message waits at a time, as the device does.
        const bool queued = std::any_of(queue.begin(), queue.end(), [&](const Queued& q) {
            return q.message.window == window && q.message.message == msg::kTimer &&
                   q.message.wparam == id;
        });
        if (!queued) {
            post(window, msg::kTimer, id, 0);
        }
        return true;
    }
    if (abandoned) {
        return false;
    }
    // A run asked to stop ends at its next wait as a cancel does: what
    // waits answers its negative button, and the tool's own clean-up (the
    // old archive put back, its work files removed) may still write.
    if (interruption() != 0) {
        abandoned = true;
        wait_until.reset();
        return false;
    }
    if (user == nullptr || user->act(desk) == Step::Stop) {
        give_up();
        return false;
    }
    return true;
}

void System::Impl::give_up() {
    const bool first = !abandoned;
    abandoned = true;
    wait_until.reset();
    if (first && on_give_up) {
        on_give_up();
    }
}

void MessageQueue::start_timer(WindowHandle window, std::uint16_t id, std::uint16_t interval_ms) {
    // Too short an interval would flood a long wait; the device ticks at 50 ms.
    const std::uint32_t interval = std::max<std::uint32_t>(interval_ms, 50);
    stop_timer(window, id);
    timers.push_back({window, id, interval, now_ms + interval});
}

void MessageQueue::stop_timer(WindowHandle window, std::uint16_t id) {
    std::erase_if(timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    std::erase_if(queue, [&](const Queued& q) {
        return q.message.window == window && q.message.message == msg::kTimer &&
               q.message.wparam == id;
    });
}

} // namespace terminal
