#include "recording_gate.h"

#include "platform/service_args.h"
#include "system/format_text.h"

#include <cstdio>
#include <string_view>

namespace titlebar_test {

using platform::Service;
namespace args = platform::args;

namespace {

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

std::string number(Service id) {
    return std::to_string(static_cast<int>(id));
}

} // namespace

std::vector<std::string> RecordingGate::only(std::initializer_list<int> ids) const {
    std::vector<std::string> out;
    for (const std::string& entry : trace) {
        const int id = std::stoi(entry);
        for (int wanted : ids) {
            if (id == wanted) {
                out.push_back(entry);
            }
        }
    }
    return out;
}

bool RecordingGate::drew() const {
    return !only({66, 81, 88, 96}).empty();
}

std::uint32_t RecordingGate::answer(Service id, void* record) {
    std::string entry = number(id);
    std::uint32_t result = 0;
    auto values = [this](platform::ContextHandle dc) -> ContextValues& { return m_contexts[dc]; };
    switch (id) {
    case Service::DefaultProcedure: {
        const auto& a = *static_cast<args::DefaultProcedure*>(record);
        entry += " " + hex(a.message);
        result = kDefault;
        break;
    }
    case Service::StartTimer: {
        const auto& a = *static_cast<args::StartTimer*>(record);
        entry += " " + hex(a.timer) + " " + std::to_string(a.interval_ms);
        break;
    }
    case Service::StopTimer:
        entry += " " + hex(static_cast<args::StopTimer*>(record)->timer);
        break;
    case Service::GetContext:
        m_contexts[kContext] = ContextValues{};
        result = kContext;
        break;
    case Service::ReleaseContext:
        released.push_back(values(static_cast<args::ReleaseContext*>(record)->context));
        break;
    case Service::MakeMemoryContext:
        entry += " " + std::to_string(static_cast<args::MakeMemoryContext*>(record)->kind);
        result = kMemory;
        break;
    case Service::SelectObject: {
        const auto& a = *static_cast<args::SelectObject*>(record);
        entry += " " + hex(a.object);
        ContextValues& v = values(a.context);
        // Fonts and pens share the service; fonts are the 0x1000 steps.
        std::uint16_t& slot = (a.object & 0x0FFF) == 0 && a.object >= 0x1000 ? v.font : v.pen;
        result = slot;
        slot = a.object;
        break;
    }
    case Service::SetBackgroundMode: {
        const auto& a = *static_cast<args::SetBackgroundMode*>(record);
        entry += " " + std::to_string(a.mode);
        result = values(a.context).mode;
        values(a.context).mode = a.mode;
        break;
    }
    case Service::SetDrawColor: {
        const auto& a = *static_cast<args::SetDrawColor*>(record);
        entry += " " + hex(a.colour);
        result = values(a.context).colour;
        values(a.context).colour = a.colour;
        break;
    }
    case Service::FillRect: {
        const auto& a = *static_cast<args::FillRect*>(record);
        entry += " " + std::to_string(a.rect->left) + "," + std::to_string(a.rect->top) + "," +
                 std::to_string(a.rect->right) + "," + std::to_string(a.rect->bottom);
        break;
    }
    case Service::MoveTo:
    case Service::LineTo: {
        const auto& a = *static_cast<args::LineTo*>(record);
        entry += " " + std::to_string(a.x) + "," + std::to_string(a.y);
        break;
    }
    case Service::BlockCopy: {
        const auto& a = *static_cast<args::BlockCopy*>(record);
        entry += " " + std::to_string(a.x) + "," + std::to_string(a.y) + " " +
                 std::to_string(a.width) + "x" + std::to_string(a.height) + " from " +
                 std::to_string(a.source_x) + "," + std::to_string(a.source_y) + " " +
                 hex32(static_cast<std::uint32_t>(a.operation_high) << 16 | a.operation_low);
        break;
    }
    case Service::BitmapSize: {
        const auto& a = *static_cast<args::BitmapSize*>(record);
        entry += " " + std::to_string(a.width) + "x" + std::to_string(a.height) + " " +
                 std::to_string(a.planes);
        result = static_cast<std::uint32_t>(a.width * a.height + 8);
        break;
    }
    case Service::LoadBitmap: {
        auto& a = *static_cast<args::LoadBitmap*>(record);
        entry += " " + std::string(a.module == nullptr ? "" : a.module) + " " + a.name;
        a.result = missing_bitmaps.count(a.name) != 0 ? nullptr : a.buffer;
        break;
    }
    case Service::DrawText: {
        const auto& a = *static_cast<args::DrawText*>(record);
        entry += " " + std::to_string(a.x) + "," + std::to_string(a.y) + " '" +
                 std::string(a.text, a.count) + "'";
        break;
    }
    case Service::FormatText: {
        auto& a = *static_cast<args::FormatText*>(record);
        result = static_cast<std::uint32_t>(
            terminal::format_text(a.buffer, a.capacity, a.format, a.arguments));
        return result; // formatting draws nothing: kept out of the trace
    }
    case Service::PowerState:
        result = power_state;
        break;
    case Service::BackupBatteryState:
        result = backup_state;
        break;
    default:
        break;
    }
    trace.push_back(entry);
    return result;
}

} // namespace titlebar_test
