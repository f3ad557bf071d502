/*
 * Supplies the answers that the storage checks need on top of a shared gate, which logs each call
 * and then asks answer() for its result. boxes() and log() store nothing themselves: they are
 * worked out from the shared log whenever they are called, so clearing it empties both. A message
 * box is identified by comparing its text with the program's messages, which lets tests name boxes
 * by number.
 */
#pragma once
// The narrow seam the storage checks meet the window system at: the shared
// recording gate, answering service 158 from the real DOS machine's card
// state, message boxes from their script and service 99 with the printf
// forms the checks use.

#include "card/card.h"
#include "core/messages.h"
#include "dos/dos_machine.h"
#include "platform/gate.h"
#include "platform/service_args.h"
#include "test_support/recording_gate.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace storage_test {

struct Box {
    std::uint16_t number = 0; // the user message shown, 0 for another text
    std::uint16_t style = 0;
    platform::WindowHandle owner = 0;
};

// Has the same name as its base class; within storage_test the plain name means this one.
class RecordingGate final : public test_support::RecordingGate {
public:
    // Keeps a reference, so the machine has to outlive the gate. The fixture drops the gate before
    // it takes the store down.
    explicit RecordingGate(terminal::DosMachine& dos) : m_dos(dos) {}

    // Gets the button and runs before the answer is returned, so a card state set here is in place
    // when the check goes on. It isn't run for an unscripted box, and it stays set through
    // clear_log.
    std::function<void(std::uint16_t)> on_answer; // runs as the user presses a button

    // The message boxes shown, in order.
    std::vector<Box> boxes() const {
        std::vector<Box> out;
        for (const test_support::Call& c : calls_of(platform::Service::MessageBox)) {
            out.push_back({number_of(c.text.c_str()), static_cast<std::uint16_t>(c.value),
                           static_cast<platform::WindowHandle>(c.window)});
        }
        return out;
    }
    // The calls in order: "158 5", "box 3" (then "unexpected box" when no
    // button was scripted for it), "99 02.dmy", "service 61".
    std::vector<std::string> log() const {
        std::vector<std::string> out;
        for (const test_support::Call& c : calls) {
            switch (c.id) {
            case platform::Service::CardPower:
                out.push_back("158 " + std::to_string(c.value));
                break;
            case platform::Service::MessageBox:
                out.push_back("box " + std::to_string(number_of(c.text.c_str())));
                // The gate answers 0 when the script is empty, so the extra entry makes a
                // comparison of the log fail visibly.
                if (c.answer == 0) {
                    out.push_back("unexpected box");
                }
                break;
            case platform::Service::FormatText:
                out.push_back("99 " + c.text);
                break;
            default:
                out.push_back("service " + std::to_string(static_cast<int>(c.id)));
                break;
            }
        }
        return out;
    }

    // The record has a different type for each service, so the cast in each case must match its
    // id.
    std::uint32_t answer(platform::Service id, void* record) override {
        switch (id) {
        case platform::Service::CardPower: {
            const auto& a = *static_cast<platform::args::CardPower*>(record);
            // The card state is read at the moment of the call, so a test may change it between
            // two requests.
            return terminal::card_power_answer(m_dos.card_state(), a.request);
        }
        case platform::Service::MessageBox: {
            const std::optional<std::uint32_t> pressed = scripted(id);
            if (!pressed) {
                return 0;
            }
            if (on_answer) {
                on_answer(static_cast<std::uint16_t>(*pressed));
            }
            return *pressed;
        }
        case platform::Service::FormatText: {
            auto& a = *static_cast<platform::args::FormatText*>(record);
            const std::string text = format(a.format, a.arguments);
            // One place is kept for the NUL. With a capacity of 4, "02.dmy" is cut to "02." and 3
            // is returned. The capacity has to be at least 1.
            const std::size_t n = std::min(text.size(), a.capacity - 1);
            std::memcpy(a.buffer, text.data(), n);
            a.buffer[n] = '\0';
            return static_cast<std::uint32_t>(n);
        }
        default:
            return 0;
        }
    }

private:
    // Compares the whole text with each message in turn, and the first match wins. Numbers start
    // at 1, which leaves 0 free for a text that is none of them.
    static std::uint16_t number_of(const char* text) {
        for (std::uint16_t n = 1; n <= core::kMessageCount; ++n) {
            if (std::strcmp(text, core::message_text(n)) == 0) {
                return n;
            }
        }
        return 0;
    }

    // The printf forms %d %u %ld %lu %s %x %X with flags, width and precision.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    static std::string format(const char* fmt, std::span<const platform::args::FormatArg> args) {
        std::string out;
        std::size_t next = 0;
        for (const char* p = fmt; *p != '\0'; ++p) {
            if (*p != '%') {
                out.push_back(*p);
                continue;
            }
            std::string directive = "%";
            ++p;
            while (*p != '\0' && std::strchr("-+ #0123456789.", *p) != nullptr) {
                directive.push_back(*p++);
            }
            // The length letter is dropped here because each number is widened to long below,
            // where a single l is put back.
            while (*p == 'l') {
                ++p;
            }
            // A doubled percent sign prints one and uses up no argument.
            if (*p == '%') {
                out.push_back('%');
                continue;
            }
            // Arguments are taken in order. A directive beyond the last one gets an empty argument
            // instead of reading past the span.
            const platform::args::FormatArg arg =
                next < args.size() ? args[next++] : platform::args::FormatArg{};
            // A longer piece is cut by snprintf to 255 characters and the NUL.
            char piece[256];
            if (*p == 's') {
                directive += "s";
                std::snprintf(piece, sizeof(piece), directive.c_str(), arg.text ? arg.text : "");
            } else if (*p == 'd') {
                directive += "ld";
                std::snprintf(piece, sizeof(piece), directive.c_str(),
                              static_cast<long>(arg.signed_value));
            } else {
                // The conversion letter is kept, so x becomes lx and u becomes lu.
                directive += "l";
                directive.push_back(*p);
                std::snprintf(piece, sizeof(piece), directive.c_str(),
                              static_cast<unsigned long>(arg.unsigned_value));
            }
            out += piece;
        }
        return out;
    }
#pragma GCC diagnostic pop

    terminal::DosMachine& m_dos;
};

} // namespace storage_test
