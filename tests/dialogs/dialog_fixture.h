#pragma once
// A fresh terminal for the dialogs: the window system with its display and
// the DOS on a temporary store, the tool's main window open, the tool's
// state cleared, and a user who takes the steps a test lines up. The shared
// recording gate in front of the window system logs the calls of a paint.

#include "display/display.h"
#include "dos/dos_machine.h"
#include "platform/gate.h"
#include "platform/types.h"
#include "system/message_recorder.h"
#include "system/system.h"
#include "test_support/recording_gate.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace dialogs_test {

namespace fs = std::filesystem;

std::string sjis(const char8_t* utf8);

using Step = std::function<bool(terminal::Desk&)>;

struct LinedUpUser final : terminal::UserAgent {
    std::deque<Step> steps;
    terminal::Step act(terminal::Desk& desk) override;
};

// The shared recording gate in front of the window system, which answers.
class DrawingGate final : public test_support::RecordingGate {
public:
    explicit DrawingGate(platform::DeviceGate& inner) : m_inner(inner) {}
    // The drawing calls logged: "select 0x700", "move 1 2", "line 3 4".
    std::vector<std::string> drawing() const;
    std::vector<std::uint16_t> selected_before() const; // what each select answered

protected:
    std::uint32_t answer(platform::Service id, void* record) override {
        return m_inner.call(id, record);
    }

private:
    platform::DeviceGate& m_inner;
};

// The text of control `id` in a dialog view, its items and its selected item.
const terminal::ControlView* control(const terminal::DialogView& view, std::uint16_t id);
std::string text_of(const terminal::DialogView& view, std::uint16_t id);

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps the user takes, in order, each time the tool waits.
    void then(Step step) { m_user.steps.push_back(std::move(step)); }
    static Step click(std::uint16_t id);
    static Step key(std::uint16_t code);
    static Step select(std::uint16_t id, const char8_t* item);
    static Step type(std::uint16_t id, const char8_t* text);
    // The message box on screen must show user message `number`; press `answer`.
    static Step box(std::uint16_t number, std::uint16_t answer);
    // Looks at the dialog on screen (and does nothing).
    static Step look(terminal::DialogView& into);
    // Saves the screen as PNG when ZORVELT_DIALOG_SCREENS names a folder.
    static Step screen(const std::string& name);
    // The id of the control that has the focus in the open dialog, 0 when
    // none of its controls has it.
    std::uint16_t focused_control() const;
    Step expect_focus(std::uint16_t id);

    // A folder under DATA of drive "A" or "D", with empty files.
    void make_folder(const char* drive, const char8_t* name,
                     const std::vector<std::string>& files = {});
    void write_file(const fs::path& relative, std::size_t size);
    fs::path host(const std::string& relative) const { return m_root / relative; }

    bool all_steps_taken() const { return m_user.steps.empty(); }

    fs::path m_root;
    terminal::Settings m_settings;
    terminal::Display m_display;
    LinedUpUser m_user;
    terminal::MessageRecorder m_recorder;
    std::unique_ptr<terminal::DosMachine> m_dos;
    std::unique_ptr<terminal::System> m_system;
    std::unique_ptr<DrawingGate> m_gate;
    platform::WindowHandle m_main = 0;
};

} // namespace dialogs_test
