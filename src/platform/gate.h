#pragma once
// The device service gate: the one doorway from the tool to the terminal's
// operating system. Every service is raised with its number and its argument
// record (platform/service_args.h); the installed gate carries it out and
// answers with the value the service returns in AX (or DX:AX).

#include "platform/service.h"

#include <cstdint>

namespace platform {

class DeviceGate {
public:
    virtual ~DeviceGate() = default;
    // `record` points at the argument record whose kId is `id`.
    virtual std::uint32_t call(Service id, void* record) = 0;
};

namespace detail {
// Read inline by every service call: the console raises four for each
// character it prints.
inline DeviceGate* installed_gate = nullptr;
} // namespace detail

// The gate the tool's calls go to; tests install a fresh terminal or a
// recording fake. Installing null removes it.
void install_device_gate(DeviceGate* gate);
inline DeviceGate* installed_device_gate() {
    return detail::installed_gate;
}

// Raises the service of an argument record. Without an installed gate every
// service answers 0, which the tool treats as a failure.
template <class Record>
std::uint32_t call_service(Record& record) {
    DeviceGate* gate = installed_device_gate();
    return gate != nullptr ? gate->call(Record::kId, &record) : 0;
}

} // namespace platform
