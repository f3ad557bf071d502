/*
 * Swaps the borrowed pointer that call_service reads; the old gate is not deleted.
 */
#include "platform/gate.h"

namespace platform {

void install_device_gate(DeviceGate* gate) {
    detail::installed_gate = gate;
}

} // namespace platform
