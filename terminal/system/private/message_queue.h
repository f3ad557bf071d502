#pragma once
// The message queue and the timers on virtual time, with the marks of a run
// that was given up. Taking messages and delivering them is the system's.

#include "platform/service_args.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace terminal::sys {

using platform::WindowHandle;

struct Queued {
    platform::Message message;
    bool quit = false;
};

struct Timer {
    WindowHandle window = 0;
    std::uint16_t id = 0;
    std::uint32_t interval_ms = 0;
    std::uint64_t due_ms = 0;
};

struct MessageQueue {
    std::deque<Queued> queue;
    std::vector<Timer> timers;
    std::uint64_t now_ms = 0;
    std::optional<std::uint64_t> wait_until;
    bool abandoned = false;
    bool close_posted = false;
    bool quit_delivered = false;
    bool closed_by_user = false; // the user closed the tool's window
    int abandoned_deliveries = 0;
    std::function<void()> on_give_up; // told once, when the run is given up

    // Restarts the timer; it first fires one interval from now.
    void start_timer(platform::WindowHandle window, std::uint16_t id, std::uint16_t interval_ms);
    // Stops the timer and drops its messages still queued.
    void stop_timer(platform::WindowHandle window, std::uint16_t id);
};

} // namespace terminal::sys
