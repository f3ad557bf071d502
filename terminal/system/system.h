#pragma once
// The terminal's window system: application and classes, the window tree
// (the tool's main window fills the screen; dialogs and message boxes are
// popups centred over it), the message queue, timers on virtual time,
// paint, modal dialogs from templates with their controls, message boxes,
// the button bar, help, program start, text formatting and the power
// states. It serves every device service except the drawing ones, which it
// forwards to the Display. When the tool waits for the user it asks its
// user agent; without one, or when the agent stops, the run unwinds.

#include "display/display.h"
#include "platform/dos.h"
#include "platform/gate.h"
#include "settings/events.h"
#include "settings/settings.h"
#include "system/desk.h"
#include "system/message_recorder.h"
#include "system/user_agent.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace terminal {

// The tool's folder on the device: help files named without a drive and
// folder are looked up there.
inline constexpr const char* kToolFolder = "D:\\DATA\\ZORVELT\\";

class System final : public platform::DeviceGate, public Desk {
public:
    using CardPower = std::function<std::uint16_t(std::uint16_t request)>;

    System(Display& display, platform::Dos& dos, Settings settings, EventLog* events = nullptr,
           UserAgent* user = nullptr);
    ~System() override;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    std::uint32_t call(platform::Service id, void* record) override;

    void set_user(UserAgent* user);
    void set_events(EventLog* events);
    void set_recorder(MessageRecorder* recorder);
    // Service 158; by default it answers from the settings' card state.
    void set_card_power(CardPower card_power);
    void set_settings(const Settings& settings);
    // What the busy query of service 127 (request 0x61) reports.
    void set_input_busy(bool busy);

    // The run was given up (the user agent stopped): message boxes answer
    // their negative button, modal dialogs are left by Escape (the tool's
    // dialogs take it as their cancel), then closed with result 0, the main
    // window is closed, and get message answers the quit message once nothing
    // is left to deliver.
    bool abandoned() const;
    // Told once, when the run is given up, before anything unwinds.
    void on_give_up(std::function<void()> told);

    // Paints every window that waits for a paint now, the tool's own by
    // their procedures, as the system does before it shows the screen.
    void paint_pending();

    platform::WindowHandle main_window() const;
    std::uint32_t now_ms() const;
    // The character input requests seen by service 127, in order.
    struct InputRequest {
        std::uint16_t request = 0;
        std::uint16_t value = 0;
    };
    const std::vector<InputRequest>& input_requests() const;

    // Desk.
    WaitKind waiting_on() const override;
    std::optional<DialogView> dialog() const override;
    std::optional<BoxView> message_box() const override;
    bool click(std::uint16_t id) override;
    bool type(std::uint16_t id, std::string_view sjis_text) override;
    bool select(std::uint16_t id, std::string_view sjis_item) override;
    void key(std::uint16_t code) override;
    bool answer(std::uint16_t button) override;
    void wait(std::uint32_t ms) override;
    void close_main_window() override;
    PenTarget hit_test(int x, int y) const override;
    bool pen_down(int x, int y) override;
    bool pen_drag(int x, int y) override;
    void pen_up() override;
    bool wheel(int x, int y, int notches) override;
    bool enter_text(std::string_view sjis_text) override;
    bool erase_text() override;
    bool edit_focused() const override;
    bool save_screen(const std::filesystem::path& file) const override;
    std::string describe_screen() const override;

private:
    std::uint32_t serve(platform::Service id, void* record);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace terminal
