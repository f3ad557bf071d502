/*
 * Runs the command inside the test process and gathers what the run leaves behind. SetUp makes a
 * store in a folder of the test's own; run_tool puts the store, screens and transcript options
 * before the test's arguments; run parses the line, hooks the machine and hands the request to the
 * launcher. The recorder and both output streams are emptied once a command line has parsed, so
 * they tell of the latest launch alone. The folder stays from one run to the next until TearDown.
 */
#pragma once
// Runs of the real tool through the zorvelt command on a fresh store of
// their own, headless, with the screens, the transcript and what reached
// stdout and stderr kept for the test.

#include "launcher.h"
#include "shell/entry.h"
#include "system/message_recorder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace tool_run_test {

namespace fs = std::filesystem;

// Each line is parsed as a JSON value of its own. A file that cannot be opened gives an empty
// list, while a blank or broken line makes parse throw and so fails the test.
inline std::vector<nlohmann::json> read_transcript(const fs::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        events.push_back(nlohmann::json::parse(line));
    }
    return events;
}

inline std::vector<nlohmann::json> events_named(const std::vector<nlohmann::json>& events,
                                                const std::string& name) {
    std::vector<nlohmann::json> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [&](const nlohmann::json& e) { return e.at("event") == name; });
    return out;
}

inline std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

class ToolRun : public ::testing::Test {
public:
    // The tree of files under a folder, for "nothing was written".
    static std::vector<std::string> tree(const std::filesystem::path& root) {
        std::vector<std::string> files;
        // Folders are listed as well as files, so a new empty folder shows too. The iteration
        // order is unspecified, hence the sort below.
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            files.push_back(std::filesystem::relative(e.path(), root).string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

protected:
    void SetUp() override {
        // The test's name and the process id keep tests that run at the same time out of each
        // other's folders.
        m_root = fs::temp_directory_path() /
                 ("zorvelt-run-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        m_store = m_root / "store";
        ASSERT_EQ(run({"store", "init", m_store.string()}), 0) << m_err.str();
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Runs zorvelt with --store, --screens and --transcript under m_root.
    int run_tool(std::vector<std::string> args, const std::string& answers = {}) {
        std::vector<std::string> full{"--store",      m_store.string(),
                                      "--screens",    (m_root / "screens").string(),
                                      "--transcript", (m_root / "t.jsonl").string()};
        if (!answers.empty()) {
            // The stream is a temporary: it is flushed and closed at the end of this statement,
            // before the run reads the file.
            std::ofstream(m_root / "answers.txt") << answers;
            full.insert(full.end(), {"--answers", (m_root / "answers.txt").string()});
        }
        full.insert(full.end(), args.begin(), args.end());
        return run(full);
    }

    int run(const std::vector<std::string>& args) {
        std::vector<const char*> argv{"zorvelt"};
        for (const std::string& a : args) {
            argv.push_back(a.c_str());
        }
        // argv borrows the characters of args and has no null at its end, so the count passed here
        // is what bounds it.
        const app::ParseOutcome parsed =
            app::parse_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_TRUE(parsed.request) << parsed.output;
        // A line that does not parse gives -1 with nothing launched, and m_out and m_err keep what
        // the run before left in them.
        if (!parsed.request) {
            return -1;
        }
        app::Launch launch;
        launch.tool = shell::tool_main;
        launch.before_run = [this](terminal::Machine& machine) {
            m_paths.clear();
            machine.system().set_recorder(&m_recorder);
            // The observer is in place before m_before_run is called, so paths that hook uses
            // through the machine are recorded too.
            machine.dos().set_path_observer(
                [this](const terminal::PathCall& call) { m_paths.push_back(upper(call.path)); });
            if (m_before_run) {
                m_before_run(machine);
            }
        };
        launch.after_run = [this](terminal::Machine& machine) {
            // Taken off first, so that what m_after_run looks up does not get into m_paths.
            machine.dos().set_path_observer(nullptr);
            if (m_after_run) {
                m_after_run(machine);
            }
        };
        launch.live_console = m_live_console;
        m_recorder.clear();
        m_out.str("");
        m_err.str("");
        return app::run_request(*parsed.request, launch, m_out, m_err);
    }

    std::vector<nlohmann::json> transcript() const { return read_transcript(m_root / "t.jsonl"); }

    fs::path m_root;
    fs::path m_store;
    std::ostringstream m_out;
    std::ostringstream m_err;
    terminal::MessageRecorder m_recorder;
    // Paths of the observed calls in upper case, in call order and with repeats, so tests compare
    // against upper-case names.
    std::vector<std::string> m_paths;
    std::function<void(terminal::Machine&)> m_before_run; // just before the tool starts
    std::function<void(terminal::Machine&)> m_after_run;  // once the tool has ended
    bool m_live_console = false;                          // stdout as a terminal
};

} // namespace tool_run_test
