#pragma once
// The runs that start the tool: a job as the e-mail application asks for
// it (linkage file written, the tool started with its path, the file
// removed afterwards), the start without a job, and the demo.

#include "job_user.h"
#include "launcher.h"
#include "linkage_file.h"

#include <optional>
#include <string>

namespace app {

struct Job {
    LinkageRequest linkage;
    std::string linkage_path; // Shift-JIS DOS path
    // The job given on the command line alone; empty: the answers or the
    // desktop's user choose.
    std::optional<JobChoice> choice;
};

// Checks every name of a compress or decompress request; on a refusal
// tells why on `err` and gives nothing.
std::optional<Job> check_job(const Request& request, std::ostream& err);

// Boots the terminal on `store` and runs the tool, with the job when one
// is given; prints the closing lines. Returns the exit status.
int run_tool(const Request& request, const std::filesystem::path& store,
             const std::optional<Job>& job, const std::vector<terminal::AnswerStep>& answers,
             const Launch& launch, std::ostream& out, std::ostream& err);

} // namespace app
