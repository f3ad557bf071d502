#pragma once
// A device gate for the console tests: records the services the console
// raises with the arguments that matter to it, answers client rectangle,
// contexts and colours, and plays a script of messages to get message.

#include "platform/service_args.h"
#include "test_support/installed_gate.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace runner_test {

struct Call {
    platform::Service id{};
    std::uint16_t window = 0;
    std::uint16_t context = 0;
    std::int32_t value = 0; // colour, object, dy, erase flag, message number
    std::int16_t x = 0;
    std::int16_t y = 0;
    platform::Rect rect{};
    std::string text; // draw text bytes
};

class RecordingGate final : public test_support::InstalledGate {
public:
    std::vector<Call> calls;
    platform::Rect client{0, 0, 640, 240};
    // Get message answers these in turn; a message numbered 0 (or the end
    // of the script) is the quit message, answered with 0.
    std::deque<platform::Message> script;
    std::uint16_t next_context = 0x40;

    std::vector<Call> of(platform::Service id) const;
    std::vector<Call> draws() const { return of(platform::Service::DrawText); }
    void clear() { calls.clear(); }

protected:
    std::uint32_t answer(platform::Service id, void* record) override;
};

} // namespace runner_test
