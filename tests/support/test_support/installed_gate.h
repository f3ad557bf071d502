#pragma once
// The base of the tests' stand-ins for the window system: the gate is the
// device gate for as long as it lives.

#include "platform/gate.h"

namespace test_support {

class InstalledGate : public platform::DeviceGate {
public:
    InstalledGate() { platform::install_device_gate(this); }
    ~InstalledGate() override { platform::install_device_gate(nullptr); }
    InstalledGate(const InstalledGate&) = delete;
    InstalledGate& operator=(const InstalledGate&) = delete;
};

} // namespace test_support
