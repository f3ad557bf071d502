/*
 * Plays the window system for the title bar and turns the logged calls into text that tests can
 * compare. Each service request reaches answer(), which returns fixed values or the state it keeps
 * per context. trace() formats the log afterwards, and only() and drew() filter that text, so they
 * depend on its layout.
 */
#include "recording_gate.h"

#include "platform/service_args.h"
#include "system/format_text.h"

#include <cstdio>
#include <string_view>

namespace titlebar_test {

using platform::Service;
namespace args = platform::args;

namespace {

// Four digits are the minimum, not a limit: a larger value prints in full and still fits the
// buffer.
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

std::vector<std::string> RecordingGate::trace() const {
    std::vector<std::string> out;
    for (const test_support::Call& c : calls) {
        // The decimal service number has to come first, because only() reads it back from the
        // text. Services without a case below leave just this number.
        std::string entry = number(c.id);
        const auto value = static_cast<std::uint32_t>(c.value);
        switch (c.id) {
        case Service::DefaultProcedure:
        case Service::StopTimer:
        case Service::SelectObject:
        case Service::SetDrawColor:
            entry += " " + hex(value);
            break;
        case Service::StartTimer:
            entry += " " + hex(value) + " " + std::to_string(c.number);
            break;
        case Service::MakeMemoryContext:
        case Service::SetBackgroundMode:
            entry += " " + std::to_string(c.value);
            break;
        case Service::FillRect:
            entry += " " + std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) + "," +
                     std::to_string(c.rect.right) + "," + std::to_string(c.rect.bottom);
            break;
        case Service::MoveTo:
        case Service::LineTo:
            entry += " " + std::to_string(c.x) + "," + std::to_string(c.y);
            break;
        case Service::BlockCopy:
            entry += " " + std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                     std::to_string(c.width) + "x" + std::to_string(c.height) + " from " +
                     std::to_string(c.source_x) + "," + std::to_string(c.source_y) + " " +
                     hex32(c.number);
            break;
        case Service::BitmapSize:
            entry += " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                     std::to_string(c.number);
            break;
        case Service::LoadBitmap:
            entry += " " + c.module + " " + c.text;
            break;
        case Service::DrawText:
            entry += " " + std::to_string(c.x) + "," + std::to_string(c.y) + " '" + c.text + "'";
            break;
        case Service::FormatText:
            // Inside the switch, continue acts on the loop and so skips the push_back; a break
            // would leave a bare number in the trace.
            continue; // formatting draws nothing: kept out of the trace
        default:
            break;
        }
        out.push_back(entry);
    }
    return out;
}

std::vector<std::string> RecordingGate::only(std::initializer_list<int> ids) const {
    std::vector<std::string> out;
    for (const std::string& entry : trace()) {
        // stoi stops at the first character that is no digit, so "66 569,1,604,19" gives 66.
        // Entries keep the order of the calls, whatever the order of ids.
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
    // These are values of the Service enum written as numbers, and they have to change with it.
    return !only({66, 81, 88, 96}).empty();
}

// The id alone decides what record is cast to, so each case must name the argument type of its own
// service.
std::uint32_t RecordingGate::answer(Service id, void* record) {
    // Looking up a context that is not in the map yet creates it with the default values. The
    // memory context comes into being this way.
    auto values = [this](platform::ContextHandle dc) -> ContextValues& { return m_contexts[dc]; };
    switch (id) {
    case Service::DefaultProcedure:
        return kDefault;
    case Service::GetContext:
        // Every new context starts from the defaults, so nothing set during an earlier drawing
        // carries over.
        m_contexts[kContext] = ContextValues{};
        return kContext;
    case Service::ReleaseContext:
        // Stores a copy of the values at this moment. A test can compare it with the defaults to
        // see whether the drawing code put everything back.
        released.push_back(values(static_cast<args::ReleaseContext*>(record)->context));
        return 0;
    case Service::MakeMemoryContext:
        return kMemory;
    case Service::SelectObject: {
        // An object counts as a font if its low 12 bits are zero and it is at least 0x1000: 0x5000
        // is one, 0x0F00 is a pen. The old object is returned, as the caller needs it to restore
        // the context.
        const auto& a = *static_cast<args::SelectObject*>(record);
        ContextValues& v = values(a.context);
        // Fonts and pens share the service; fonts are the 0x1000 steps.
        std::uint16_t& slot = (a.object & 0x0FFF) == 0 && a.object >= 0x1000 ? v.font : v.pen;
        const std::uint16_t before = slot;
        slot = a.object;
        return before;
    }
    case Service::SetBackgroundMode: {
        const auto& a = *static_cast<args::SetBackgroundMode*>(record);
        const std::uint16_t before = values(a.context).mode;
        values(a.context).mode = a.mode;
        return before;
    }
    case Service::SetDrawColor: {
        const auto& a = *static_cast<args::SetDrawColor*>(record);
        const std::uint16_t before = values(a.context).colour;
        values(a.context).colour = a.colour;
        return before;
    }
    case Service::BitmapSize: {
        const auto& a = *static_cast<args::BitmapSize*>(record);
        return static_cast<std::uint32_t>(a.width * a.height + 8);
    }
    case Service::LoadBitmap: {
        auto& a = *static_cast<args::LoadBitmap*>(record);
        // The outcome travels in the record, not in the return value. A name listed in
        // missing_bitmaps yields null, which lets a test play a failed load; otherwise the caller
        // gets its own buffer back, with no pixels written here.
        a.result = missing_bitmaps.count(a.name) != 0 ? nullptr : a.buffer;
        return 0;
    }
    case Service::FormatText: {
        // The text is really formatted, because the drawn strings in the trace are built from it.
        auto& a = *static_cast<args::FormatText*>(record);
        return static_cast<std::uint32_t>(
            terminal::format_text(a.buffer, a.capacity, a.format, a.arguments));
    }
    case Service::PowerState:
        return power_state;
    case Service::BackupBatteryState:
        return backup_state;
    default:
        // Timers, fills, lines and text end up here: they are answered with 0 and matter only
        // through the trace.
        return 0;
    }
}

} // namespace titlebar_test
