#include "platform/gate.h"

namespace platform {

namespace {
DeviceGate* g_gate = nullptr;
}

void install_device_gate(DeviceGate* gate) {
    g_gate = gate;
}

DeviceGate* installed_device_gate() {
    return g_gate;
}

} // namespace platform
