#pragma once
// The recording gate as the device gate for as long as it lives.

#include "platform/gate.h"
#include "test_support/recording_gate.h"

namespace test_support {

class InstalledGate : public RecordingGate {
public:
    InstalledGate() { platform::install_device_gate(this); }
    ~InstalledGate() override { platform::install_device_gate(nullptr); }
    InstalledGate(const InstalledGate&) = delete;
    InstalledGate& operator=(const InstalledGate&) = delete;
};

} // namespace test_support
