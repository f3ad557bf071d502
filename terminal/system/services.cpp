// The smaller services: the button bar, character input, program start
// and card power.

#include "common/little_endian.h"
#include "system/private/state.h"
#include "text/cp932.h"

#include <cstring>

namespace terminal {

using namespace sys;

namespace {

constexpr std::size_t kBarLabelBytes = 10;
constexpr std::size_t kBarEntryBytes = kBarLabelBytes + 2;
constexpr std::uint16_t kBarButtonsMax = 6;
constexpr int kBarButtonHeight = 16;
constexpr int kBarButtonGap = 2;

} // namespace

std::uint32_t System::Impl::make_button_bar(const platform::args::MakeButtonBar& a) {
    if (find(a.window) == nullptr) {
        return 0;
    }
    while (next_bar == 0 || bars.count(next_bar) != 0) {
        ++next_bar;
    }
    const std::uint16_t bar = next_bar++;
    bars[bar] = ButtonBar{a.window, {}};
    return bar;
}

std::uint32_t System::Impl::drop_button_bar(std::uint16_t bar) {
    const auto it = bars.find(bar);
    if (it == bars.end()) {
        return 0;
    }
    const std::vector<WindowHandle> buttons = it->second.buttons;
    bars.erase(it);
    for (const WindowHandle b : buttons) {
        destroy_window(b);
    }
    return 1;
}

// The table: a count (u16), then per button a 10-byte label, NUL-padded,
// and its command (u16). The buttons sit at the right end of the window's
// bottom strip, the first rightmost.
std::uint32_t System::Impl::fill_button_bar(const platform::args::FillButtonBar& a) {
    const auto it = bars.find(a.bar);
    if (it == bars.end()) {
        return 0;
    }
    const auto* table = static_cast<const std::uint8_t*>(a.table);
    const std::uint16_t count = table != nullptr ? bytes::read_le16(table) : 0;
    if (count > kBarButtonsMax) {
        return 0;
    }
    const WindowHandle window = it->second.window;
    const std::vector<WindowHandle> old = it->second.buttons;
    it->second.buttons.clear();
    for (const WindowHandle b : old) {
        destroy_window(b);
    }
    const Window* owner = find(window);
    if (owner == nullptr) {
        return 0;
    }
    const Box client = owner->client;
    int right = client.right - 1;
    std::vector<WindowHandle> made;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = table + 2 + kBarEntryBytes * i;
        Window& b = add_window(WindowKind::BarButton, window);
        b.control.kind = ControlKind::Button;
        b.control.text.assign(reinterpret_cast<const char*>(entry),
                              strnlen(reinterpret_cast<const char*>(entry), kBarLabelBytes));
        b.control.command = bytes::read_le16(entry + kBarLabelBytes);
        b.control.font = static_cast<std::uint16_t>(Font::Button);
        const std::size_t first = b.control.text.find_first_not_of(' ');
        const std::string seen = first == std::string::npos ? "" : b.control.text.substr(first);
        const int width = std::max(40, display.text_width(Font::Button, seen) + 8);
        b.frame = {right - width + 1, client.bottom - kBarButtonHeight, right, client.bottom - 1};
        b.client = b.frame;
        b.visible = owner->visible;
        b.background = 15;
        right -= width + kBarButtonGap;
        made.push_back(b.handle);
        invalidate(b.handle, b.frame, true);
    }
    bars[a.bar].buttons = made;
    return 1;
}

// Character input: the on-screen keyboard and pen recognition. The system
// keeps the input mode (0x10 sets it, 0x11 reads it into the request's
// value) and answers the busy query (0x61): 1 while recognition holds a
// character not yet given to the field. A scripted user types whole texts
// at once, so it is never busy unless a test says so.
std::uint32_t System::Impl::character_input(platform::args::CharacterInput& a) {
    input_requests.push_back({a.request, a.value});
    switch (a.request) {
    case 0x10:
        input_mode = a.value;
        return 1;
    case 0x11:
        a.value = input_mode;
        return input_mode;
    case 0x61:
        a.value = input_busy ? 1 : 0;
        return a.value;
    default:
        return 1;
    }
}

std::uint32_t System::Impl::start_program(const char* path) {
    if (path == nullptr) {
        return 0;
    }
    record({"start_program", {{"path", cp932_to_utf8_replacing(path)}}});
    // The started application takes the screen; the tool's window is closed.
    if (find(main) != nullptr) {
        post(main, platform::msg::kClose, 0, 0);
    }
    return 1;
}

std::uint16_t System::Impl::card_power_answer(std::uint16_t request) const {
    if (card_power) {
        return card_power(request);
    }
    return settings.card == CardState::LowBattery ? 0 : 1;
}

} // namespace terminal
