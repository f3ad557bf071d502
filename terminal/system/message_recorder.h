#pragma once
// Records which window procedure received which message, in order, so a
// test can compare what a window saw with the sequence it expects. Only
// the tool's procedures are recorded (window and dialog procedures), not
// the system's own controls.

#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace terminal {

struct DeliveredMessage {
    platform::WindowHandle window = 0;
    std::uint16_t message = 0;
    std::uint16_t wparam = 0;
    platform::LParam lparam = 0;
    bool dialog_procedure = false; // delivered to a dialog procedure
    bool sent = false;             // sent (5, 48 or by the system) rather than dispatched

    bool operator==(const DeliveredMessage&) const = default;
};

class MessageRecorder {
public:
    void record(const DeliveredMessage& delivered) { m_log.push_back(delivered); }
    const std::vector<DeliveredMessage>& log() const { return m_log; }
    void clear() { m_log.clear(); }
    // The message numbers that one window received, in order.
    std::vector<std::uint16_t> messages_of(platform::WindowHandle window) const {
        std::vector<std::uint16_t> out;
        for (const DeliveredMessage& d : m_log) {
            if (d.window == window) {
                out.push_back(d.message);
            }
        }
        return out;
    }

private:
    std::vector<DeliveredMessage> m_log;
};

} // namespace terminal
