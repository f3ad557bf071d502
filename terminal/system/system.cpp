#include "system/system.h"

#include <utility>

namespace terminal {

struct System::Impl {
    Impl(Display& d, platform::Dos& o, Settings s, EventLog* e, UserAgent* u)
        : display(d), dos(o), settings(std::move(s)), events(e), user(u) {}
    Display& display;
    platform::Dos& dos;
    Settings settings;
    EventLog* events = nullptr;
    UserAgent* user = nullptr;
    MessageRecorder* recorder = nullptr;
    CardPower card_power;
    bool input_busy = false;
    bool abandoned = false;
    std::uint32_t now_ms = 0;
    std::vector<InputRequest> input_requests;
};

System::System(Display& display, platform::Dos& dos, Settings settings, EventLog* events,
               UserAgent* user)
    : m_impl(std::make_unique<Impl>(display, dos, std::move(settings), events, user)) {}
System::~System() = default;

std::uint32_t System::call(platform::Service, void*) {
    return 0;
}
void System::set_user(UserAgent* user) {
    m_impl->user = user;
}
void System::set_events(EventLog* events) {
    m_impl->events = events;
}
void System::set_recorder(MessageRecorder* recorder) {
    m_impl->recorder = recorder;
}
void System::set_card_power(CardPower card_power) {
    m_impl->card_power = std::move(card_power);
}
void System::set_settings(const Settings& settings) {
    m_impl->settings = settings;
}
void System::set_input_busy(bool busy) {
    m_impl->input_busy = busy;
}
void System::abandon() {
    m_impl->abandoned = true;
}
bool System::abandoned() const {
    return m_impl->abandoned;
}
platform::WindowHandle System::main_window() const {
    return 0;
}
std::uint32_t System::now_ms() const {
    return m_impl->now_ms;
}
const std::vector<System::InputRequest>& System::input_requests() const {
    return m_impl->input_requests;
}
WaitKind System::waiting_on() const {
    return WaitKind::Idle;
}
std::optional<DialogView> System::dialog() const {
    return std::nullopt;
}
std::optional<BoxView> System::message_box() const {
    return std::nullopt;
}
bool System::click(std::uint16_t) {
    return false;
}
bool System::type(std::uint16_t, std::string_view) {
    return false;
}
bool System::select(std::uint16_t, std::string_view) {
    return false;
}
void System::key(std::uint16_t) {}
bool System::answer(std::uint16_t) {
    return false;
}
void System::wait(std::uint32_t ms) {
    m_impl->now_ms += ms;
}
void System::close_main_window() {}
bool System::save_screen(const std::filesystem::path&) const {
    return false;
}
std::string System::describe_screen() const {
    return {};
}

} // namespace terminal
