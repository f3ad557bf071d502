#pragma once
// The storage checks on the real DOS machine of a temporary store, with
// the recording gate in front of the window system's services.

#include "dos_test/store_fixture.h"
#include "recording_gate.h"
#include "shell/tool_reset.h"
#include "storage/critical_error.h"

namespace storage_test {

inline constexpr platform::WindowHandle kMainWindow = 7;
inline constexpr platform::WindowHandle kOwner = 9;

class CardCheckTest : public dos_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        dos_test::fs::create_directories(host("A") / "DATA");
        m_gate = std::make_unique<RecordingGate>(dos());
        platform::install_dos(&dos());
        platform::install_device_gate(m_gate.get());
        shell::reset_tool_state();
        storage::install_critical_error_hook();
        storage::storage_state().main_window = kMainWindow;
    }
    void TearDown() override {
        shell::reset_tool_state();
        platform::install_device_gate(nullptr);
        platform::install_dos(nullptr);
        m_gate.reset();
        StoreTest::TearDown();
    }
    RecordingGate& gate() { return *m_gate; }

    std::unique_ptr<RecordingGate> m_gate;
};

} // namespace storage_test
