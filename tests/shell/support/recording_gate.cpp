/*
 * Plays the window system for the tool under test by answering each device service call with a
 * fixed or test-chosen result. RegisterClass hands over the window procedure, CreateWindow and
 * DestroyWindow call it at once, and PostMessage only queues for a later GetMessage. The tool's
 * own loop then drives everything: GetMessage takes from the front of the queue and Dispatch
 * passes the message to the procedure, which may post more. posted(), boxes() and started() read
 * the recorded calls back and do not touch the live queue.
 */
#include "recording_gate.h"

#include "platform/device.h"

#include <cstring>

namespace shell_test {

using platform::Service;
namespace args = platform::args;

void RecordingGate::reset() {
    clear_log();
    fail_start_application = false;
    fail_register_class = false;
    fail_create_window = false;
    fail_button_bar = false;
    fail_fill_button_bar = false;
    card_power = 1;
    pending_keys = 0;
    button_table.clear();
    m_procedure = nullptr;
    m_queue.clear();
    m_quit = false;
    m_closed = false;
}

// Message and wparam are cut to 16 bits here, and lparam is left out, so a test that needs it has
// to go to the call log.
std::vector<Posted> RecordingGate::posted() const {
    std::vector<Posted> out;
    for (const test_support::Call& c : calls_of(Service::PostMessage)) {
        out.push_back({static_cast<platform::WindowHandle>(c.window),
                       static_cast<std::uint16_t>(c.value), static_cast<std::uint16_t>(c.wparam)});
    }
    return out;
}

std::vector<std::string> RecordingGate::boxes() const {
    std::vector<std::string> out;
    for (const test_support::Call& c : calls_of(Service::MessageBox)) {
        out.push_back(c.text);
    }
    return out;
}

std::vector<std::string> RecordingGate::started() const {
    std::vector<std::string> out;
    for (const test_support::Call& c : calls_of(Service::StartProgram)) {
        out.push_back(c.text);
    }
    return out;
}

std::uint32_t RecordingGate::answer(Service id, void* record) {
    std::uint32_t result = 0;
    switch (id) {
    case Service::StartApplication:
        result = fail_start_application ? 0 : kInstance;
        break;
    case Service::RegisterClass: {
        const auto& a = *static_cast<args::RegisterClass*>(record);
        // The procedure is kept even when the registration is made to fail, so CreateWindow has
        // its own switch for refusing.
        m_procedure = a.record->procedure;
        result = fail_register_class ? 0 : 1;
        break;
    }
    case Service::CreateWindow: {
        // Without a registered procedure there is nobody to receive the create message, so the
        // answer is 0, the same as for a forced failure.
        if (fail_create_window || m_procedure == nullptr) {
            return 0;
        }
        // The create message arrives before CreateWindow returns, so the procedure runs while the
        // caller has no handle yet. Its return value does not affect the answer.
        m_procedure(kWindow, platform::msg::kCreate, 0, 0);
        return kWindow;
    }
    case Service::PostMessage: {
        const auto& a = *static_cast<args::PostMessage*>(record);
        platform::Message m;
        m.window = a.window;
        m.message = a.message;
        m.wparam = a.wparam;
        m.lparam = a.lparam;
        m_queue.push_back(m);
        break;
    }
    case Service::PostQuit:
        // Only raises a flag: messages already queued are still delivered, and GetMessage answers
        // 0 once the queue is empty.
        m_quit = true;
        break;
    case Service::GetMessage: {
        auto& a = *static_cast<args::GetMessage*>(record);
        // Keys are made up only when the tool would otherwise wait. With pending_keys = 2 and
        // nothing else posted, the waits yield key-down, timer, key-down, timer, then close.
        if (m_queue.empty() && !m_quit && pending_keys > 0) {
            --pending_keys;
            platform::Message key;
            key.window = kWindow;
            key.message = platform::msg::kKeyDown;
            key.wparam = 0x0D;
            m_queue.push_back(key);
            key.message = platform::msg::kTimer;
            key.wparam = 0;
            m_queue.push_back(key);
        }
        // m_closed lets the close message be made once. If the tool handles it without quitting,
        // the next wait on an empty queue answers 0, so the loop under test still ends.
        if (m_queue.empty() && !m_quit && !m_closed) {
            // Nothing left to do: the system closes the tool.
            m_closed = true;
            platform::Message close;
            close.window = kWindow;
            close.message = platform::msg::kClose;
            m_queue.push_back(close);
        }
        if (m_queue.empty()) {
            *a.message = platform::Message{};
            result = 0; // the quit message, wParam 0
            break;
        }
        *a.message = m_queue.front();
        m_queue.pop_front();
        result = 1;
        break;
    }
    case Service::Dispatch: {
        const auto& a = *static_cast<args::Dispatch*>(record);
        return m_procedure != nullptr ? m_procedure(a.message->window, a.message->message,
                                                    a.message->wparam, a.message->lparam)
                                      : 0;
    }
    case Service::DefaultProcedure:
        result = 0x5EF;
        break;
    case Service::DestroyWindow: {
        const auto& a = *static_cast<args::DestroyWindow*>(record);
        if (m_procedure != nullptr) {
            m_procedure(a.window, platform::msg::kDestroy, 0, 0);
        }
        return 0;
    }
    case Service::UnregisterClass:
        result = 1;
        break;
    case Service::MessageBox:
        result = scripted(id).value_or(platform::box::kOk);
        break;
    case Service::BitmapSize:
        result = 72;
        break;
    case Service::LoadBitmap: {
        auto& a = *static_cast<args::LoadBitmap*>(record);
        // The caller gets its own buffer back as the result; no pixels are written to it.
        a.result = a.buffer;
        break;
    }
    case Service::MakeButtonBar:
        result = fail_button_bar ? 0 : 0x33;
        break;
    case Service::FillButtonBar: {
        const auto& a = *static_cast<args::FillButtonBar*>(record);
        // The bytes are copied so a test can compare them after the call, even when the fill is
        // made to fail. A table that is not null must hold at least 28 bytes.
        if (a.table != nullptr) {
            const auto* bytes = static_cast<const std::uint8_t*>(a.table);
            button_table.assign(bytes, bytes + 28);
        }
        result = fail_fill_button_bar ? 0 : 1;
        break;
    }
    case Service::CardPower:
        result = card_power;
        break;
    case Service::FormatText: {
        // Only the probe names of the card check are formatted here.
        auto& a = *static_cast<args::FormatText*>(record);
        // The capacity must exceed 6 because six characters and a NUL are written; the memcpy of 5
        // brings that NUL along. The number 7 gives "07.dmy" and the answer 6. Other formats leave
        // the buffer alone and answer 0.
        if (std::strcmp(a.format, "%2.2u.dmy") == 0 && !a.arguments.empty() && a.capacity > 6) {
            const std::uint32_t n = a.arguments[0].unsigned_value % 100;
            a.buffer[0] = static_cast<char>('0' + n / 10);
            a.buffer[1] = static_cast<char>('0' + n % 10);
            std::memcpy(a.buffer + 2, ".dmy", 5);
            result = 6;
        }
        break;
    }
    default:
        break;
    }
    return result;
}

} // namespace shell_test
