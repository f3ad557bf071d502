#include "platform/gate.h"

namespace platform {

namespace {
DeviceGate* installed_gate = nullptr;
}

void install_device_gate(DeviceGate* gate) {
    installed_gate = gate;
}

DeviceGate* installed_device_gate() {
    return installed_gate;
}

} // namespace platform
