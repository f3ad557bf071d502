#pragma once
// The scripted user of a headless run: each time the tool waits it takes
// the next step of the answers file and does it through the desk. A step
// acts only on its own kind of wait: a key on the tool's key wait (or the
// help screen), an answer on a message box, a click, typing or a selection
// in a dialog, and in the dialog the last "dialog" check named. Before
// acting on a dialog it reports the texts of its controls; with a screens
// folder it saves the screen at every wait and at the end. When the steps
// are used up or the next one does not fit what is on screen, it saves the
// screen, reports what it expected and what it saw, and stops the run.

#include "settings/events.h"
#include "system/user_agent.h"
#include "user/answers.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace terminal {

// Gives the steps for what is on screen when the written ones are used up
// (a job given on the command line); none: the steps are used up.
using StepPlanner = std::function<std::vector<AnswerStep>(const Desk& desk)>;

struct ScriptedUserOptions {
    std::filesystem::path screens_dir;     // empty: no screens at waits
    std::filesystem::path mismatch_screen; // empty: screens_dir/mismatch.png, else none
    std::ostream* report = nullptr;        // where the mismatch is told; null: nowhere
    StepPlanner planner;                   // null: only the steps given
};

class ScriptedUser final : public UserAgent {
public:
    ScriptedUser(std::vector<AnswerStep> steps, EventLog* events, ScriptedUserOptions options = {});

    Step act(Desk& desk) override;
    // Saves the last screen (with a screens folder).
    void finish(const Desk& desk);

    bool mismatched() const { return !m_mismatch.empty(); }
    // What was expected and what was on screen (UTF-8), empty when none.
    const std::string& mismatch() const { return m_mismatch; }
    std::size_t steps_left() const { return m_steps.size() - m_next; }

private:
    Step stop(Desk& desk, const std::string& why);
    bool save_screen(const Desk& desk, const std::filesystem::path& file);
    void record_dialog_texts(const Desk& desk);
    std::filesystem::path next_screen_file();

    std::vector<AnswerStep> m_steps;
    std::size_t m_next = 0;
    EventLog* m_events = nullptr;
    ScriptedUserOptions m_options;
    int m_screen_count = 0;
    std::string m_mismatch;
    std::string m_named_dialog; // Shift-JIS template of the last dialog check
};

} // namespace terminal
