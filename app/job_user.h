#pragma once
// The user of a job given on the command line alone (`compress --to FOLDER
// --name NAME`, `decompress --to FOLDER`): at each wait it gives the
// scripted user the steps a person would take for that job in the tool's
// own dialogs, so that the run is the device's run. What it will not do
// (replace an archive without --overwrite, use a card that cannot be used,
// pick a folder that is not listed) it leaves by the dialog's own cancel,
// and says why.

#include "user/answers.h"
#include "user/scripted_user.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct JobChoice {
    bool decompress = false;
    std::string folder;     // UTF-8 store folder, "D:\DATA\MAIL"
    std::string name;       // compress: the archive's base name (UTF-8)
    std::string title;      // compress: the document title; empty: the tool's proposal
    bool overwrite = false; // compress: an archive of that name may be replaced
};

class JobUser {
public:
    explicit JobUser(JobChoice choice) : m_choice(std::move(choice)) {}

    // The steps for what is on screen now; none when it is nothing a job
    // of this kind shows (the scripted user then reports a mismatch).
    std::vector<terminal::AnswerStep> plan(const terminal::Desk& desk);
    // Why the job was left undone on purpose; empty when it was not.
    const std::string& refusal() const { return m_refusal; }

private:
    std::vector<terminal::AnswerStep> destination(const terminal::DialogView& dialog);
    std::vector<terminal::AnswerStep> file_name(const terminal::DialogView& dialog);
    std::vector<terminal::AnswerStep> message_box(const terminal::BoxView& box);
    void refuse(std::string why);

    JobChoice m_choice;
    std::string m_refusal;
    std::string m_last_box; // UTF-8, one line
    bool m_switched = false;
    bool m_folder_chosen = false;
    bool m_names_given = false;
    int m_key_waits = 0;
};

// The planner that hands the scripted user the job user's steps.
terminal::StepPlanner plan_with(std::shared_ptr<JobUser> user);

} // namespace app
