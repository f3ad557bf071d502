#include "system/system.h"

#include "platform/service_args.h"
#include "system/format_text.h"
#include "system/private/state.h"

#include <array>
#include <optional>
#include <utility>

namespace terminal {

using namespace platform;

// The owner is kept as `desk`, which idle() hands to the user agent. System is still being
// constructed at this point, so the reference may be stored here but not used.
System::Impl::Impl(System& owner, Display& d, Dos& o, Settings s, EventLog* e, UserAgent* u)
    : desk(owner), display(d), dos(o), settings(std::move(s)), events(e), user(u) {}

void System::Impl::record(Event event) {
    // The log is optional: with none set, the event is dropped.
    if (events != nullptr) {
        events->record(event);
    }
}

System::System(Display& display, Dos& dos, Settings settings, EventLog* events, UserAgent* user)
    : m_impl(std::make_unique<Impl>(*this, display, dos, std::move(settings), events, user)) {}

// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
System::~System() = default;

namespace {

template <class Record>
Record& as(void* record) {
    // The cast is unchecked, so the type named at each case must be the one the caller filled in
    // for that service. serve() has already turned null records away.
    return *static_cast<Record*>(record);
}

std::uint32_t widen(std::int16_t value) {
    // Widening through int32 keeps the sign: a dialog result of -1 becomes 0xFFFFFFFF, where a
    // direct copy of its 16 bits would give 0x0000FFFF.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

// The class's atom, 0 when it is incomplete or already registered.
std::uint32_t register_class(std::vector<sys::ClassEntry>& classes, const WindowClass* c) {
    if (c == nullptr || c->procedure == nullptr || c->class_name == nullptr) {
        return 0;
    }
    for (const sys::ClassEntry& e : classes) {
        // Name and instance together identify a class, so two applications may each register the
        // same name.
        if (e.name == c->class_name && e.instance == c->instance) {
            return 0;
        }
    }
    classes.push_back({c->class_name, c->instance, c->procedure});
    // The size is taken after the insertion, so a class registered into an empty list gets 0xC001
    // and success can't be mistaken for 0.
    return static_cast<std::uint32_t>(0xC000U + classes.size());
}

std::uint32_t unregister_class(std::vector<sys::ClassEntry>& classes,
                               const args::UnregisterClass& a) {
    if (a.class_name == nullptr) {
        return 0;
    }
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it->name == a.class_name && it->instance == a.instance) {
            // erase() invalidates the iterator, so the loop has to be left at once. Existing
            // windows still get their messages, since deliver() uses the procedure stored in the
            // window and not this list.
            classes.erase(it);
            return 1;
        }
    }
    return 0;
}

} // namespace

std::uint32_t System::call(Service id, void* record) {
    // Nothing thrown in the terminal may reach the tool: a failure there
    // gives the run up, and the service answers as one that failed.
    try {
        return serve(id, record);
    } catch (...) {
        // From here idle() stops waiting for the user, so a tool still asking for messages is sent
        // one close for its main window and then gets quit.
        m_impl->give_up();
        return 0;
    }
}

// The message queue and the timers on virtual time.
std::optional<std::uint32_t> System::Impl::serve_queue(Service id, void* record) {
    Impl& s = *this;
    switch (id) {
    case Service::Dispatch: {
        const Message* m = as<args::Dispatch>(record).message;
        return m != nullptr ? s.dispatch(*m) : 0;
    }
    case Service::GetMessage:
        return s.get_message(as<args::GetMessage>(record).message);
    case Service::PostMessage: {
        const auto& a = as<args::PostMessage>(record);
        // Checked now so the caller learns of a bad handle; take_queued() checks again, since the
        // window may be destroyed while the message waits.
        if (s.find(a.window) == nullptr) {
            return 0;
        }
        s.post(a.window, a.message, a.wparam, a.lparam);
        return 1;
    }
    case Service::PostQuit:
        // Quit joins the end of the queue, so messages posted earlier are still delivered first.
        // Its flag lets it through take_queued() and makes get_message() return 0.
        s.queue.push_back({Message{0, sys::kQuit, 0, 0, 0, 0, 0}, true});
        return 1;
    case Service::SendMessage: {
        const auto& a = as<args::SendMessage>(record);
        // Sending skips the queue: the window's procedure runs before this returns, and its result
        // is the answer. The last argument marks the message as sent for the recorder.
        return s.deliver(a.window, a.message, a.wparam, a.lparam, true);
    }
    case Service::DefaultProcedure: {
        const auto& a = as<args::DefaultProcedure>(record);
        return s.default_procedure(a.window, a.message, a.wparam, a.lparam);
    }
    case Service::StopTimer: {
        const auto& a = as<args::StopTimer>(record);
        // This also removes a message of that timer already queued, so none arrives after the
        // stop.
        s.stop_timer(a.window, a.timer);
        return 1;
    }
    case Service::StartTimer: {
        const auto& a = as<args::StartTimer>(record);
        if (s.find(a.window) == nullptr) {
            return 0;
        }
        s.start_timer(a.window, a.timer, a.interval_ms);
        // Timer 0 is answered with 1, because 0 already means that the window doesn't exist.
        return a.timer != 0 ? a.timer : 1;
    }
    case Service::MessageFilterLate:
    case Service::MessageFilterEarly:
        return 0; // nothing of the system's own takes a message before the tool sees it
    default:
        return std::nullopt;
    }
}

// Windows, their classes and the focus.
std::optional<std::uint32_t> System::Impl::serve_windows(Service id, void* record) {
    Impl& s = *this;
    switch (id) {
    case Service::CreateWindow:
        return s.create_window(as<args::CreateWindow>(record));
    case Service::DestroyWindow:
        s.destroy_window(as<args::DestroyWindow>(record).window);
        return 1;
    case Service::RegisterClass:
        return register_class(s.classes, as<args::RegisterClass>(record).record);
    case Service::UnregisterClass:
        return unregister_class(s.classes, as<args::UnregisterClass>(record));
    case Service::ClientRect: {
        const auto& a = as<args::ClientRect>(record);
        if (a.rect == nullptr) {
            return 0;
        }
        const sys::Window* w = s.find(a.window);
        *a.rect = w == nullptr ? Rect{}
                               : Rect{0, 0, static_cast<std::int16_t>(w->client.width() - 1),
                                      static_cast<std::int16_t>(w->client.height() - 1)};
        return w != nullptr ? 1 : 0;
    }
    case Service::ShowWindow: {
        const auto& a = as<args::ShowWindow>(record);
        const sys::Window* w = s.find(a.window);
        // Read before show_window() changes it, since the service answers with the earlier state.
        const bool was_visible = w != nullptr && w->visible;
        s.show_window(a.window, a.mode != 0);
        return was_visible ? 1 : 0;
    }
    case Service::FocusedWindow:
        return s.focus;
    case Service::SetFocus:
        return s.set_focus(as<args::SetFocus>(record).window);
    case Service::StartApplication:
        return s.next_instance++;
    case Service::EndApplication: {
        const std::uint16_t instance = as<args::EndApplication>(record).instance;
        // Frees the instance's class names for registering again; its windows are not touched
        // here.
        std::erase_if(s.classes,
                      [instance](const sys::ClassEntry& e) { return e.instance == instance; });
        return 1;
    }
    default:
        return std::nullopt;
    }
}

// Invalid areas, painting and drawing contexts.
std::optional<std::uint32_t> System::Impl::serve_painting(Service id, void* record) {
    Impl& s = *this;
    switch (id) {
    case Service::BeginPaint: {
        const auto& a = as<args::BeginPaint>(record);
        return s.begin_paint(a.window, a.paint);
    }
    case Service::EndPaint: {
        const auto& a = as<args::EndPaint>(record);
        s.end_paint(a.window, a.paint);
        return 1;
    }
    case Service::Invalidate: {
        const auto& a = as<args::Invalidate>(record);
        const sys::Window* w = s.find(a.window);
        if (w == nullptr) {
            return 0;
        }
        sys::Box area = w->client;
        if (a.rect != nullptr) {
            const sys::Box local = sys::box_of(*a.rect);
            // The tool gives client coordinates while the tree keeps screen ones. With the client
            // at 10, 20, a local corner of 5, 5 becomes 15, 25, and whatever falls outside the
            // client is cut off. Without a rectangle the whole client is invalid.
            area = sys::intersect(w->client,
                                  {local.left + w->client.left, local.top + w->client.top,
                                   local.right + w->client.left, local.bottom + w->client.top});
        }
        s.invalidate(a.window, area, a.erase != 0);
        return 1;
    }
    case Service::Update:
        s.update(as<args::Update>(record).window);
        return 1;
    case Service::Scroll:
        s.scroll(as<args::Scroll>(record));
        return 1;
    default:
        return std::nullopt; // contexts are served first, in serve()
    }
}

// Modal dialogs, their controls, message boxes and help.
std::optional<std::uint32_t> System::Impl::serve_dialogs(Service id, void* record) {
    Impl& s = *this;
    switch (id) {
    case Service::ModalDialog:
        return widen(s.modal_dialog(as<args::ModalDialog>(record)));
    case Service::EndDialog: {
        const auto& a = as<args::EndDialog>(record);
        s.end_dialog(a.dialog, a.value);
        return 1;
    }
    case Service::DialogItem: {
        const auto& a = as<args::DialogItem>(record);
        const sys::Window* c = s.control_of(a.dialog, a.id);
        return c != nullptr ? c->handle : 0;
    }
    case Service::SendToItem: {
        const auto& a = as<args::SendToItem>(record);
        const sys::Window* c = s.control_of(a.dialog, a.id);
        // A missing control answers 0, which a control's own procedure may also return.
        return c != nullptr ? s.deliver(c->handle, a.message, a.wparam, a.lparam, true) : 0;
    }
    case Service::MessageBox: {
        const auto& a = as<args::MessageBox>(record);
        return s.message_box(a.owner, a.text != nullptr ? a.text : "", a.style);
    }
    case Service::Help: {
        const auto& a = as<args::Help>(record);
        return s.help(a.window, a.file, a.topic);
    }
    default:
        return std::nullopt;
    }
}

// What the terminal adds to a window system: text formatting, program
// start, character input, the button bar, the card and the power.
std::optional<std::uint32_t> System::Impl::serve_machine(Service id, void* record) {
    Impl& s = *this;
    switch (id) {
    case Service::FormatText: {
        const auto& a = as<args::FormatText>(record);
        return static_cast<std::uint32_t>(
            format_text(a.buffer, a.capacity, a.format != nullptr ? a.format : "", a.arguments));
    }
    case Service::StartProgram:
        return s.start_program(as<args::StartProgram>(record).path);
    case Service::CharacterInput:
        // The record is passed as writable, because some requests put their answer into its value
        // field.
        return s.character_input(as<args::CharacterInput>(record));
    case Service::MakeButtonBar:
        return s.make_button_bar(as<args::MakeButtonBar>(record));
    case Service::DropButtonBar:
        return s.drop_button_bar(as<args::DropButtonBar>(record).bar);
    case Service::FillButtonBar:
        return s.fill_button_bar(as<args::FillButtonBar>(record));
    case Service::CardPower:
        // A callback from set_card_power() decides first; without one the answer is 0 for a low
        // card battery and 1 otherwise.
        return s.card_power_answer(as<args::CardPower>(record).request);
    case Service::BackupBatteryState:
        return s.settings.backup_battery;
    case Service::PowerState:
        return s.settings.power_state;
    case Service::ChildRunEnded:
    case Service::ChildRunStarting:
        return 1;
    default:
        return std::nullopt;
    }
}

std::uint32_t System::serve(Service id, void* record) {
    Impl& s = *m_impl;
    // Asked before the null check, so the display receives a null record as it came and must deal
    // with it itself.
    if (Display::serves(id)) {
        return s.display.call(id, record);
    }
    if (record == nullptr) {
        return 0;
    }
    // The console takes and releases a context for every character.
    switch (id) {
    case Service::GetContext:
        return s.get_context(as<args::GetContext>(record).window);
    case Service::ReleaseContext:
        s.release_context(as<args::ReleaseContext>(record).context);
        return 1;
    default:
        break;
    }
    using Group = std::optional<std::uint32_t> (Impl::*)(Service, void*);
    // A group's position here is the number kept in service_group. kServiceGroups must match the
    // number of entries: a larger value would leave null member pointers for the loop below to
    // call.
    static constexpr std::array<Group, Impl::kServiceGroups> kGroups{
        &Impl::serve_queue, &Impl::serve_windows, &Impl::serve_painting, &Impl::serve_dialogs,
        &Impl::serve_machine};
    // The group that served a number before is asked first; the groups
    // never change what they serve, so it is asked alone from then on.
    const auto number = static_cast<std::size_t>(id);
    // Numbers beyond the table can't be remembered, so they go through the full search each time.
    std::uint8_t* known = number < s.service_group.size() ? &s.service_group[number] : nullptr;
    // A stored value outside kGroups means that no group has answered this number yet.
    if (known != nullptr && *known < kGroups.size()) {
        if (const std::optional<std::uint32_t> answer = (s.*kGroups[*known])(id, record)) {
            return *answer;
        }
    }
    for (std::size_t group = 0; group < kGroups.size(); ++group) {
        if (const std::optional<std::uint32_t> answer = (s.*kGroups[group])(id, record)) {
            if (known != nullptr) {
                *known = static_cast<std::uint8_t>(group);
            }
            return *answer;
        }
    }
    // No group knows the number; the tool sees the same 0 as from a failed service.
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
void System::on_give_up(std::function<void()> told) {
    m_impl->on_give_up = std::move(told);
}
bool System::abandoned() const {
    return m_impl->abandoned;
}
WindowHandle System::main_window() const {
    return m_impl->main;
}
std::uint32_t System::now_ms() const {
    return static_cast<std::uint32_t>(m_impl->now_ms);
}
const std::vector<System::InputRequest>& System::input_requests() const {
    return m_impl->input_requests;
}

} // namespace terminal
