#pragma once
// A stand-in for the window system at the device service seam: it answers
// the services the title bar uses and keeps each context's font, pen,
// colour and background mode as a real context would; the shared gate's
// log reads back as a trace ("66 569,1,604,19", "92 BTL0", "96 607,4 ' 9:05'").

#include "platform/types.h"
#include "test_support/installed_gate.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace titlebar_test {

struct ContextValues {
    std::uint16_t font = 0x5000;
    std::uint16_t pen = 0x0F00;
    std::uint16_t colour = 0x0F00;
    std::uint16_t mode = 0;
    bool operator==(const ContextValues&) const = default;
};

class RecordingGate final : public test_support::InstalledGate {
public:
    std::uint16_t power_state = 4;
    std::uint16_t backup_state = 0;
    std::set<std::string> missing_bitmaps;

    // The calls logged, one readable entry each (formatting left out).
    std::vector<std::string> trace() const;
    // The values of each context when it was released.
    std::vector<ContextValues> released;

    // The trace entries whose service number is one of `ids`.
    std::vector<std::string> only(std::initializer_list<int> ids) const;
    bool drew() const; // any fill, copy, line or text

    static constexpr platform::WindowHandle kWindow = 0x21;
    static constexpr platform::ContextHandle kContext = 0x40;
    static constexpr platform::ContextHandle kMemory = 0x41;
    static constexpr std::uint32_t kDefault = 0x5EF;

protected:
    std::uint32_t answer(platform::Service id, void* record) override;

private:
    std::map<platform::ContextHandle, ContextValues> m_contexts;
};

} // namespace titlebar_test
