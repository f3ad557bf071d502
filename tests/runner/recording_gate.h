#pragma once
// A device gate for the console tests: the shared recording gate, answering
// client rectangle, contexts and colours, and playing a script of messages
// to get message.

#include "platform/service_args.h"
#include "test_support/installed_gate.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace runner_test {

using Call = test_support::Call;

class RecordingGate final : public test_support::InstalledGate {
public:
    platform::Rect client{0, 0, 640, 240};
    // Get message answers these in turn; a message numbered 0 (or the end
    // of the script) is the quit message, answered with 0.
    std::deque<platform::Message> script;
    std::uint16_t next_context = 0x40;

    std::vector<Call> of(platform::Service id) const { return calls_of(id); }
    std::vector<Call> draws() const { return of(platform::Service::DrawText); }
    void clear() { clear_log(); }

protected:
    std::uint32_t answer(platform::Service id, void* record) override;
};

} // namespace runner_test
