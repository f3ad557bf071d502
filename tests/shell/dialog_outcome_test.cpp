// How a job goes on after each of its dialogs, with the dialogs answered by
// a small stand-in window system: a dialog that could not be shown gives
// message 39, a cancel or a dialog that ended without the user's choice
// stops the job before the archiver runs, going back asks both again.

#include "core/job_state.h"
#include "core/messages.h"
#include "platform/device.h"
#include "shell/commands.h"
#include "shell/main_window.h"
#include "shell/tool_reset.h"
#include "test_support/recording_gate.h"
#include "tool_fixture.h"

#include <deque>
#include <functional>

namespace jobs_test {
namespace {

using core::job_state;
using platform::Service;

struct DialogAnswer {
    std::int16_t result;
    std::function<void()> effect = [] {}; // what the dialog did to the job state
};

// Opens no window: each modal dialog answers the next scripted result;
// message boxes are answered OK.
class DialogGate final : public test_support::RecordingGate {
public:
    std::uint32_t answer(Service id, void* record) override {
        static_cast<void>(record);
        if (id == Service::ModalDialog) {
            if (answers.empty()) {
                ADD_FAILURE() << "a dialog the job should not have opened";
                return static_cast<std::uint32_t>(-1);
            }
            const DialogAnswer next = answers.front();
            answers.pop_front();
            next.effect();
            return static_cast<std::uint32_t>(static_cast<std::uint16_t>(next.result));
        }
        return id == Service::MessageBox ? platform::box::kOk : 0;
    }
    // The texts (Shift-JIS) given to the calls of service `id`, in order.
    std::vector<std::string> texts_of(Service id) const {
        std::vector<std::string> out;
        for (const test_support::Call& c : calls_of(id)) {
            out.push_back(c.text);
        }
        return out;
    }
    std::deque<DialogAnswer> answers;
};

class DialogOutcome : public shell_test::ToolFixture {};

TEST_F(DialogOutcome, EachDialogResultLeadsTheJobOnOrStopsIt) {
    const std::string dest = shell_test::sj(u8"圧縮解凍先指定");
    const std::string name = shell_test::sj(u8"ﾌｧｲﾙ名指定");
    const auto cancel = [] { job_state.job_cancelled = 1; };
    const auto back = [] { job_state.back_to_destination = 1; };
    struct Case {
        const char* what;
        std::uint16_t operation;
        std::vector<DialogAnswer> answers;
        std::vector<std::string> opened;
        std::vector<std::uint16_t> messages;
    };
    const std::vector<Case> cases = {
        {"destination not shown", 1, {{-1}}, {dest}, {39}},
        {"destination could not list its folders", 1, {{0}}, {dest}, {}},
        {"destination cancelled", 1, {{1, cancel}}, {dest}, {}},
        {"file name not shown", 1, {{1}, {-1}}, {dest, name}, {39}},
        {"file name without its buffers", 1, {{1}, {0}}, {dest, name}, {}},
        {"back, then cancelled",
         1,
         {{1}, {1, back}, {1}, {1, cancel}},
         {dest, name, dest, name},
         {}},
        {"decompress: destination not shown", 2, {{-1}}, {dest}, {39}},
        {"decompress: destination could not list its folders", 2, {{0}}, {dest}, {}},
        {"decompress: destination cancelled", 2, {{1, cancel}}, {dest}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell::reset_tool_state();
        job_state.linkage.operation = c.operation;
        DialogGate gate;
        gate.answers.assign(c.answers.begin(), c.answers.end());
        platform::install_device_gate(&gate);
        shell::handle_command(shell_test::RecordingGate::kWindow, shell::kJobCommand);
        platform::install_device_gate(&m_gate);

        EXPECT_EQ(gate.texts_of(Service::ModalDialog), c.opened);
        std::vector<std::string> shown;
        for (const std::uint16_t n : c.messages) {
            shown.emplace_back(core::message_text(n));
        }
        EXPECT_EQ(gate.texts_of(Service::MessageBox), shown) << "the archiver never ran";
        EXPECT_EQ(gate.count(Service::PostMessage), 1U) << "the finish message";
        EXPECT_EQ(job_state.back_to_destination, 0);
    }
}

} // namespace
} // namespace jobs_test
