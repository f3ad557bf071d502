/*
 * Answers the device calls of the console tests from a few settable values: output goes straight
 * into the caller's record, the return value stands for the service's result, and a service not
 * handled here gets 0.
 */
#include "recording_gate.h"

namespace runner_test {

using platform::Service;
namespace args = platform::args;

std::uint32_t RecordingGate::answer(Service id, void* record) {
    switch (id) {
    case Service::ClientRect:
        *static_cast<args::ClientRect*>(record)->rect = client;
        return 0;
    case Service::GetContext:
        // Raised before use, so from 0x40 the first context is 0x41; BeginPaint draws on the same
        // counter.
        return ++next_context;
    case Service::BeginPaint: {
        auto* a = static_cast<args::BeginPaint*>(record);
        a->paint->context = ++next_context;
        return a->paint->context;
    }
    case Service::SetDrawColor:
        return 0x0A00; // the colour the context had
    case Service::GetMessage: {
        auto* a = static_cast<args::GetMessage*>(record);
        if (!script.empty()) {
            *a->message = script.front();
            script.pop_front();
        } else {
            *a->message = platform::Message{};
        }
        return a->message->message != 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}

} // namespace runner_test
