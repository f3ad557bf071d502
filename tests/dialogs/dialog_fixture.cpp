/*
 * Runs a dialog without a person: a test lines up steps, opens the dialog, and the window system
 * asks the queued user for the next step whenever the tool waits. Each step is a closure that
 * works on the desk at that moment and reports a mismatch as a test failure; when it returns
 * false, the user stops. SetUp builds the DOS, the window system on it and the recording gate in
 * front, installs them for the tool and opens a main window. TearDown takes this apart in reverse
 * and fails the test if steps are left.
 */
#include "dialog_fixture.h"

#include "card/card.h"
#include "config/tool_table.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "core/process.h"
#include "dialogs/destination_dialog.h"
#include "dialogs/file_name_dialog.h"
#include "docstore/store.h"
#include "platform/device.h"
#include "platform/dos.h"
#include "platform/service_args.h"
#include "platform/sjis.h"
#include "shell/tool_reset.h"
#include "storage/card_checks.h"
#include "storage/critical_error.h"
#include "test_support/temp_store.h"

#include <cstdlib>
#include <fstream>

namespace dialogs_test {

namespace {

platform::WindowClass g_class{};

// Leaves all messages to the default handling, so the main window adds no behaviour of its own to
// what a dialog test observes.
std::uint32_t main_procedure(platform::WindowHandle w, std::uint16_t m, std::uint16_t wp,
                             platform::LParam lp) {
    return platform::svc::default_procedure(w, m, wp, lp);
}

} // namespace

std::string sjis(const char8_t* utf8) {
    return platform::to_sjis(utf8);
}

terminal::Step LinedUpUser::act(terminal::Desk& desk) {
    if (steps.empty()) {
        return terminal::Step::Stop;
    }
    // The step leaves the queue before it runs, so it may line up further steps without disturbing
    // itself. A step that fails counts as taken, and TearDown then reports those behind it.
    Step step = std::move(steps.front());
    steps.pop_front();
    return step(desk) ? terminal::Step::Acted : terminal::Step::Stop;
}

// Keeps the order of the log and skips calls of other services, so a test can compare a paint as a
// plain list of texts.
std::vector<std::string> DrawingGate::drawing() const {
    using platform::Service;
    std::vector<std::string> out;
    for (const test_support::Call& c : calls) {
        if (c.id == Service::SelectObject) {
            char text[32];
            std::snprintf(text, sizeof text, "select 0x%X", static_cast<unsigned>(c.value));
            out.emplace_back(text);
        } else if (c.id == Service::MoveTo || c.id == Service::LineTo) {
            out.push_back((c.id == Service::MoveTo ? "move " : "line ") + std::to_string(c.x) +
                          " " + std::to_string(c.y));
        }
    }
    return out;
}

// Reads the answers of the selects, not their arguments, and keeps the low 16 bits of each.
std::vector<std::uint16_t> DrawingGate::selected_before() const {
    std::vector<std::uint16_t> out;
    for (const test_support::Call& c : calls_of(platform::Service::SelectObject)) {
        out.push_back(static_cast<std::uint16_t>(c.answer));
    }
    return out;
}

// The pointer leads into the given view and lasts no longer than it; an id that is not there gives
// null.
const terminal::ControlView* control(const terminal::DialogView& view, std::uint16_t id) {
    for (const terminal::ControlView& c : view.controls) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

std::string text_of(const terminal::DialogView& view, std::uint16_t id) {
    const terminal::ControlView* c = control(view, id);
    // A missing control gives a text that shows up in the failed comparison, so callers need no
    // null check.
    return c != nullptr ? c->text : "<no control>";
}

void DialogTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Names of parameterised tests contain slashes, which would split the folder name into nested
    // folders: "Set/0" becomes "Set-0".
    for (char& c : name) {
        if (c == '/') {
            c = '-';
        }
    }
    // A/DATA exists but is empty, so the card starts out ready and without folders, and the main
    // unit starts with one.
    m_root = test_support::fresh_folder("zorvelt-dialogs-" + name,
                                        {"A/DATA", "D/DATA/ZORVELT", "D/SYS", "I", "J"});
    m_dos = std::make_unique<terminal::DosMachine>(m_root, m_settings, nullptr, nullptr);
    m_system = std::make_unique<terminal::System>(m_display, *m_dos, m_settings, nullptr, &m_user);
    // The card's state is looked up at each request, so a step that changes it in the middle of a
    // dialog takes effect at once.
    m_system->set_card_power([this](std::uint16_t request) {
        return terminal::card_power_answer(m_dos->card_state(), request);
    });
    m_system->set_recorder(&m_recorder);
    m_gate = std::make_unique<DrawingGate>(*m_system);
    // The window calls further down go through the installed gate, so both installations come
    // before them.
    platform::install_dos(m_dos.get());
    platform::install_device_gate(m_gate.get());

    // The tool's state is global and outlives a test, so it is cleared before the values for this
    // one are entered below.
    shell::reset_tool_state();
    storage::install_critical_error_hook();

    const std::uint16_t instance = platform::svc::start_application();
    g_class = platform::WindowClass{main_procedure, instance, 0, 0, "DlgTest"};
    ASSERT_NE(platform::svc::register_class(&g_class), 0);
    m_main = platform::svc::create_window(instance, "DlgTest");
    platform::svc::show_window(m_main, 9);
    core::process.app_instance = instance;
    core::process.main_window = m_main;
    storage::set_main_window(m_main);
    core::job_state.linkage.operation = core::operation::kCompress;
    core::job_state.folder_medium = core::medium::kMainUnit;
}

void DialogTest::TearDown() {
    EXPECT_TRUE(m_user.steps.empty()) << m_user.steps.size() << " steps were never taken";
    // The list may be an array inside the test object, not the tool's own memory, so the link is
    // cut before the tool's state is reset.
    core::job_state.file_list = nullptr;
    shell::reset_tool_state();
    // The tool lets go of the gate and the DOS before they are destroyed. The gate refers to the
    // system and the system to the DOS, hence the order of the resets; the folder goes last, when
    // nothing works on it any more.
    platform::install_device_gate(nullptr);
    platform::install_dos(nullptr);
    m_gate.reset();
    m_system.reset();
    m_dos.reset();
    fs::remove_all(m_root);
}

Step DialogTest::click(std::uint16_t id) {
    return [id](terminal::Desk& d) {
        const bool done = d.click(id);
        EXPECT_TRUE(done) << "no button " << id << " to press: " << d.describe_screen();
        return done;
    };
}

// The desk gives no answer here, so the step cannot tell whether the key had an effect; a test has
// to check that with a later step.
Step DialogTest::key(std::uint16_t code) {
    return [code](terminal::Desk& d) {
        d.key(code);
        return true;
    };
}

Step DialogTest::select(std::uint16_t id, const char8_t* item) {
    // Converted into a string that the step owns, since the step runs long after this function has
    // returned.
    const std::string wanted = sjis(item);
    return [id, wanted](terminal::Desk& d) {
        const bool done = d.select(id, wanted);
        EXPECT_TRUE(done) << "no item to select: " << d.describe_screen();
        return done;
    };
}

Step DialogTest::type(std::uint16_t id, const char8_t* text) {
    const std::string wanted = sjis(text);
    return [id, wanted](terminal::Desk& d) {
        const bool done = d.type(id, wanted);
        EXPECT_TRUE(done) << "no field to type in: " << d.describe_screen();
        return done;
    };
}

Step DialogTest::box(std::uint16_t number, std::uint16_t answer) {
    return [number, answer](terminal::Desk& d) {
        const auto b = d.message_box();
        const bool shown = b.has_value() && b->text == core::message_text(number);
        EXPECT_TRUE(shown) << "message " << number
                           << " expected; on screen: " << d.describe_screen();
        // A wrong or missing box is not answered: the step returns false and the user stops, so
        // the answer cannot go to another message.
        return shown && d.answer(answer);
    };
}

Step DialogTest::look(terminal::DialogView& into) {
    // The view is filled in when the step runs, so the caller's variable must live until the
    // dialog has ended. It receives a copy that can be examined afterwards.
    return [&into](terminal::Desk& d) {
        const auto view = d.dialog();
        EXPECT_TRUE(view.has_value() && !d.message_box().has_value())
            << "a dialog expected; on screen: " << d.describe_screen();
        if (view) {
            into = *view;
        }
        return view.has_value();
    };
}

Step DialogTest::screen(const std::string& name) {
    return [name](terminal::Desk& d) {
        // Without the variable the step does nothing and still succeeds, so tests can keep it in
        // their sequence.
        if (const char* folder = std::getenv("ZORVELT_DIALOG_SCREENS")) {
            fs::create_directories(folder);
            EXPECT_TRUE(d.save_screen(fs::path(folder) / (name + ".png")));
        }
        return true;
    };
}

std::uint16_t DialogTest::focused_control() const {
    platform::WindowHandle dialog = 0;
    // The log covers the whole test, so the last dialog initialised wins. That matters where a
    // test opens several dialogs one after another.
    for (const terminal::DeliveredMessage& m : m_recorder.log()) {
        if (m.dialog_procedure && m.message == platform::msg::kDialogInit) {
            dialog = m.window;
        }
    }
    const auto view = m_system->dialog();
    if (dialog == 0 || !view) {
        return 0;
    }
    const platform::WindowHandle focus = platform::svc::focused_window();
    // The view knows controls by id and the focus is a window handle, so each id is turned into
    // its handle for the comparison.
    for (const terminal::ControlView& c : view->controls) {
        if (platform::svc::dialog_item(dialog, c.id) == focus) {
            return c.id;
        }
    }
    return 0;
}

Step DialogTest::expect_focus(std::uint16_t id) {
    return [this, id](terminal::Desk& d) {
        EXPECT_EQ(focused_control(), id) << d.describe_screen();
        // A wrong focus is recorded as a failure but does not stop the user, so the remaining
        // steps still run and the dialog can end.
        return true;
    };
}

void DialogTest::make_folder(const char* drive, const char8_t* name,
                             const std::vector<std::string>& files) {
    // The name stays UTF-8 for the host's file system; it is not passed through sjis like the
    // texts of the dialogs.
    const fs::path folder = m_root / drive / "DATA" / fs::path(name);
    fs::create_directories(folder);
    for (const std::string& f : files) {
        std::ofstream(folder / f, std::ios::binary);
    }
}

void DialogTest::write_file(const fs::path& relative, std::size_t size) {
    fs::create_directories((m_root / relative).parent_path());
    std::ofstream out(m_root / relative, std::ios::binary);
    const std::string bytes(size, 'x');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace dialogs_test
