/*
 * Plays the written steps against the desk: each time the tool waits, act() is called, runs
 * through the checks that hold and then does one acting step, or ends in stop(). m_next moves on
 * only after a step has succeeded, so a step that does not fit stays counted as left. Texts from
 * the desk are Shift-JIS and are decoded for reports, while texts from the steps are UTF-8 and are
 * encoded before they are compared with a template name or typed. The event log may be null, and
 * each use checks for that.
 */
#include "user/scripted_user.h"

#include "platform/sjis.h"
#include "text/cp932.h"

#include <cstdio>
#include <sstream>

namespace terminal {

namespace {

// The longest result is "0xFFFF" with its end mark, 7 bytes, so 8 are enough for a 16-bit id.
std::string hex_id(std::uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    return text;
}

std::string to_sjis_text(const std::string& utf8) {
    return platform::to_sjis(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Takes out line feeds without putting a blank in their place: "AB\nCD" becomes "ABCD".
std::string without_breaks(std::string text) {
    std::string out;
    for (const char c : text) {
        if (c != '\n') {
            out += c;
        }
    }
    return out;
}

const char* wait_name(WaitKind kind) {
    switch (kind) {
    case WaitKind::Idle:
        return "the tool's window";
    case WaitKind::Dialog:
        return "a dialog";
    case WaitKind::MessageBox:
        return "a message box";
    case WaitKind::Help:
        return "the help screen";
    }
    // Reached only by a value outside the four kinds; the switch has no default on purpose of
    // listing each kind by name.
    return "?";
}

} // namespace

ScriptedUser::ScriptedUser(std::vector<AnswerStep> steps, EventLog* events,
                           ScriptedUserOptions options)
    : m_steps(std::move(steps)), m_events(events), m_options(std::move(options)) {}

// The count goes up before the name is made, so the first file is screen-001.png. A number is used
// up even when the save then fails. From 1000 on the name simply gets a fourth digit.
std::filesystem::path ScriptedUser::next_screen_file() {
    ++m_screen_count;
    char name[32];
    std::snprintf(name, sizeof name, "screen-%03d.png", m_screen_count);
    return m_options.screens_dir / name;
}

// The error code of creating the folders is not looked at: the result rests on the desk's own save
// alone. The "screen" event is recorded only once the picture is written, so the log names no file
// that failed.
bool ScriptedUser::save_screen(const Desk& desk, const std::filesystem::path& file) {
    std::error_code ec;
    // A bare file name has no parent, and creating an empty path would be an error.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    if (!desk.save_screen(file)) {
        return false;
    }
    if (m_events != nullptr) {
        m_events->record({"screen", {{"file", file.string()}}});
    }
    return true;
}

void ScriptedUser::record_dialog_texts(const Desk& desk) {
    const auto dialog = desk.dialog();
    if (m_events == nullptr || !dialog) {
        return;
    }
    Event::Texts texts;
    for (const ControlView& c : dialog->controls) {
        texts.emplace_back(hex_id(c.id), cp932_to_utf8_replacing(c.text));
    }
    m_events->record(
        {"dialog_texts",
         {{"template", cp932_to_utf8_replacing(dialog->template_name)}, {"controls", texts}}});
}

// Leaves m_next where it is and returns Step::Stop, so that a caller can return its result
// directly. The text is put together in two stages, because the line on the saved picture depends
// on how the save went. In the log the "screen" event therefore comes before "mismatch".
Step ScriptedUser::stop(Desk& desk, const std::string& why) {
    std::ostringstream text;
    text << why << "\non screen: " << desk.describe_screen();
    m_mismatch = text.str();
    // The file set for the mismatch wins over the screens folder; with neither set, no picture is
    // taken and the text ends with the screen's description.
    std::filesystem::path file = m_options.mismatch_screen;
    if (file.empty() && !m_options.screens_dir.empty()) {
        file = m_options.screens_dir / "mismatch.png";
    }
    if (!file.empty()) {
        text << (save_screen(desk, file) ? "\nscreen saved: "
                                         : "\nthe screen could not be saved to ")
             << file.string();
        m_mismatch = text.str();
    }
    if (m_events != nullptr) {
        m_events->record({"mismatch", {{"text", m_mismatch}}});
    }
    if (m_options.report != nullptr) {
        *m_options.report << "zorvelt: the answers do not fit: " << m_mismatch << '\n';
    }
    return Step::Stop;
}

Step ScriptedUser::act(Desk& desk) {
    // The picture shows the screen before any step is tried. Its result is not used: a failed save
    // does not end the run.
    if (!m_options.screens_dir.empty()) {
        save_screen(desk, next_screen_file());
    }
    // Read once for the whole call, since the checks in the loop only look at the desk and the
    // first step that acts leaves it.
    const WaitKind waiting = desk.waiting_on();
    // Checks ("dialog", "box") run until a step that acts.
    for (;;) {
        // The planner is asked only when no step is left, and again after its own steps are used
        // up, even within one call when they were all checks. An empty answer from it leads to the
        // stop below the loop. The insertion can move the vector's storage, so the reference to
        // the step must be taken after it.
        if (m_next == m_steps.size() && m_options.planner) {
            std::vector<AnswerStep> more = m_options.planner(desk);
            m_steps.insert(m_steps.end(), more.begin(), more.end());
        }
        if (m_next == m_steps.size()) {
            break;
        }
        const AnswerStep& step = m_steps[m_next];
        const std::string expected =
            "expected " + describe_step(step) + " (line " + std::to_string(step.line) + ")";
        const auto dialog = desk.dialog();
        const auto box = desk.message_box();
        // Both the kind of wait and the thing itself must be there; the cases below reach into the
        // optionals only after testing these flags.
        const bool on_dialog = waiting == WaitKind::Dialog && dialog.has_value();
        const bool on_box =
            (waiting == WaitKind::MessageBox || waiting == WaitKind::Help) && box.has_value();
        auto mismatch = [&](const std::string& what) {
            return stop(desk, expected + ", but " + what);
        };
        switch (step.kind) {
        case AnswerKind::Dialog:
            if (!on_dialog) {
                return mismatch(std::string("the tool waits on ") + wait_name(waiting));
            }
            // The whole name must be equal, compared in Shift-JIS; unlike the text of a box, a
            // part is not enough.
            if (dialog->template_name != to_sjis_text(step.text)) {
                return mismatch("the dialog \"" + cp932_to_utf8_replacing(dialog->template_name) +
                                "\" is open");
            }
            // Kept over later calls and replaced only by the next "dialog" step. When another
            // dialog opens, the answers must name it before they can act on it.
            m_named_dialog = dialog->template_name;
            ++m_next;
            // Goes round the loop, not out of the switch: a check leaves the tool waiting, so the
            // next step is tried on the same wait.
            continue;
        case AnswerKind::Box: {
            if (!on_box) {
                return mismatch(std::string("the tool waits on ") + wait_name(waiting));
            }
            const std::string shown = cp932_to_utf8_replacing(box->text);
            // A part of the text will do, first as written, then with the line feeds of both sides
            // taken out. A box that shows "AB\nCD" is so found by "BC", and an empty text fits
            // whatever box is open.
            if (shown.find(step.text) == std::string::npos &&
                without_breaks(shown).find(without_breaks(step.text)) == std::string::npos) {
                return mismatch("the message box says \"" + shown + "\"");
            }
            ++m_next;
            continue;
        }
        case AnswerKind::Click:
            // Without a dialog a click presses a button of the window's bar.
            if (waiting == WaitKind::Idle && !dialog) {
                if (!desk.click(step.id)) {
                    return mismatch("the tool's window has no such button");
                }
                ++m_next;
                return Step::Acted;
            }
            // What is left are clicks in a dialog. A click while the tool is idle with a dialog
            // present also comes here and is refused, as on_dialog needs a wait on the dialog.
            [[fallthrough]];
        case AnswerKind::Type:
        case AnswerKind::Select: {
            if (!on_dialog) {
                return mismatch(std::string("the tool waits on ") + wait_name(waiting));
            }
            // Before the first "dialog" step the name is empty and whatever dialog is open is
            // accepted.
            if (!m_named_dialog.empty() && dialog->template_name != m_named_dialog) {
                return mismatch("the dialog \"" + cp932_to_utf8_replacing(dialog->template_name) +
                                "\" is open, not \"" + cp932_to_utf8_replacing(m_named_dialog) +
                                "\"");
            }
            // Must come before the action, which can change the texts or close the dialog.
            record_dialog_texts(desk);
            bool done = false;
            if (step.kind == AnswerKind::Click) {
                done = desk.click(step.id);
            } else if (step.kind == AnswerKind::Type) {
                done = desk.type(step.id, to_sjis_text(step.text));
            } else {
                done = desk.select(step.id, to_sjis_text(step.text));
            }
            if (!done) {
                return mismatch("the dialog \"" + cp932_to_utf8_replacing(dialog->template_name) +
                                "\" has no such control or item");
            }
            ++m_next;
            return Step::Acted;
        }
        case AnswerKind::Key:
            // A key press is for the tool's key wait; in a dialog or on a
            // message box the same key would press one of their buttons.
            if (waiting != WaitKind::Idle && waiting != WaitKind::Help) {
                return mismatch(std::string("the tool waits on ") + wait_name(waiting) +
                                ", not on a key");
            }
            // The desk gives no result for a key, so the step counts as done once it is sent.
            desk.key(static_cast<std::uint16_t>(step.value));
            ++m_next;
            return Step::Acted;
        case AnswerKind::Answer:
            if (!on_box) {
                return mismatch(std::string("the tool waits on ") + wait_name(waiting));
            }
            if (!desk.answer(static_cast<std::uint16_t>(step.value))) {
                return mismatch("the message box has no such button");
            }
            ++m_next;
            return Step::Acted;
        // Waiting and closing are not tied to a kind of wait, so they cannot mismatch.
        case AnswerKind::Wait:
            desk.wait(step.value);
            ++m_next;
            return Step::Acted;
        case AnswerKind::Close:
            desk.close_main_window();
            ++m_next;
            return Step::Acted;
        }
    }
    // The loop is left this way only when the steps are used up and the planner, if there is one,
    // gave no more.
    return stop(desk, std::string("the answers are used up while the tool waits on ") +
                          wait_name(waiting));
}

void ScriptedUser::finish(const Desk& desk) {
    if (!m_options.screens_dir.empty()) {
        save_screen(desk, m_options.screens_dir / "final.png");
    }
}

} // namespace terminal
