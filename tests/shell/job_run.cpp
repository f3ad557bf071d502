/*
 * Gives job tests a private store on disk, runs the command against it and reads back what the run
 * left. SetUp makes the folder and initialises the store through the same zorvelt() call the tests
 * use, which keeps the output text in m_out and m_err. A job run writes a transcript of JSON
 * lines; events() parses it, and the box, dialog, program and screen queries filter its result.
 * They therefore describe the latest job run and must be called before the next one. Record
 * queries read DIRINFO.SYS from the store directly and need no transcript.
 */
#include "job_run.h"

#include "launcher.h"
#include "platform/sjis.h"
#include "shell/entry.h"
#include "test_support/grey_png.h"
#include "test_support/host_run.h"
#include "test_support/temp_store.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace jobs_test {

std::string sj(std::string_view utf8) {
    return platform::to_sjis(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

void JobRun::SetUp() {
    m_root = test_support::fresh_folder(
        "zorvelt-jobs-" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    m_store = m_root / "store";
    ASSERT_EQ(zorvelt({"store", "init", m_store.string()}), 0) << m_err;
}

void JobRun::TearDown() {
    // A failed test keeps its store and screens to look at.
    if (!HasFailure()) {
        fs::remove_all(m_root);
    }
}

int JobRun::zorvelt(const std::vector<std::string>& args, const std::string& answers) {
    std::vector<std::string> full;
    const bool store_command = !args.empty() && args[0] == "store";
    // The size test guards args[1]. "store init" gets no --store because it takes the store's path
    // as its own argument.
    if (store_command && args.size() > 1 && args[1] != "init") {
        full = {"--store", m_store.string()};
    } else if (!store_command) {
        full = {"--store",      m_store.string(),
                "--screens",    (m_root / "screens").string(),
                "--transcript", (m_root / "t.jsonl").string()};
        // Removing the old transcript keeps events of an earlier job from being counted for this
        // one. Store commands skip this branch, so a "store sync" after a job leaves that job's
        // events readable.
        fs::remove(m_root / "t.jsonl");
        if (!answers.empty()) {
            fs::create_directories(m_root);
            std::ofstream(m_root / "answers.txt", std::ios::binary) << answers;
            full.insert(full.end(), {"--answers", (m_root / "answers.txt").string()});
        }
    }
    full.insert(full.end(), args.begin(), args.end());
    // argv holds pointers into the strings of `full`, so `full` must be complete before this loop
    // and outlive the parsing; a later insert could leave them dangling.
    std::vector<const char*> argv{"zorvelt"};
    for (const std::string& a : full) {
        argv.push_back(a.c_str());
    }
    const app::ParseOutcome parsed =
        app::parse_command_line(static_cast<int>(argv.size()), argv.data());
    // Arguments that do not parse fail the test and give -1; m_out and m_err then still hold the
    // previous run's text.
    if (!parsed.request) {
        ADD_FAILURE() << parsed.output;
        return -1;
    }
    app::Launch launch;
    launch.tool = shell::tool_main;
    launch.before_run = m_before_run;
    std::ostringstream out;
    std::ostringstream err;
    const int status = app::run_request(*parsed.request, launch, out, err);
    m_out = out.str();
    m_err = err.str();
    return status;
}

// Without a transcript the first getline fails and the result is empty. A line that is not valid
// JSON throws.
std::vector<nlohmann::json> JobRun::events(const std::string& name) const {
    std::vector<nlohmann::json> found;
    std::ifstream in(m_root / "t.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        nlohmann::json event = nlohmann::json::parse(line);
        if (name.empty() || event.at("event") == name) {
            found.push_back(std::move(event));
        }
    }
    return found;
}

std::vector<std::string> JobRun::boxes() const {
    std::vector<std::string> texts;
    for (const nlohmann::json& e : events("message_box")) {
        texts.push_back(e.at("text").get<std::string>());
    }
    return texts;
}

std::vector<std::string> JobRun::dialogs() const {
    std::vector<std::string> names;
    for (const nlohmann::json& e : events("dialog")) {
        names.push_back(e.at("template").get<std::string>());
    }
    return names;
}

std::size_t JobRun::program_runs(const std::string& dos_path) const {
    std::size_t runs = 0;
    for (const nlohmann::json& e : events("program_exit")) {
        if (e.at("program") == dos_path) {
            ++runs;
        }
    }
    return runs;
}

fs::path JobRun::key_wait_screen() const {
    // Screens saved before the interpreter's exit are skipped; the flag stays set, so the next
    // screen event is the one returned. An empty path means there was none.
    bool ended = false;
    for (const nlohmann::json& e : events()) {
        if (e.at("event") == "program_exit" && e.at("program") == "I:\\COMMAND.COM") {
            ended = true;
        } else if (ended && e.at("event") == "screen") {
            return e.at("file").get<std::string>();
        }
    }
    return {};
}

nlohmann::json JobRun::dialog_texts(const std::string& template_name) const {
    nlohmann::json controls;
    for (const nlohmann::json& e : events("dialog_texts")) {
        if (e.at("template") == template_name) {
            // Each match overwrites the one before, so the last wins; with no match the result is
            // a null JSON value.
            controls = e.at("controls");
        }
    }
    return controls;
}

void JobRun::put(const std::string& relative, const std::string& bytes) const {
    test_support::write_file(at(relative), bytes);
}

std::string JobRun::read(const std::string& relative) const {
    return test_support::read_file(at(relative));
}

std::string JobRun::record_of(const std::string& folder, const std::string& name) const {
    const std::string file = read(folder + "/DIRINFO.SYS");
    // Records start after an 8-byte header, at offsets 8, 83, 158 and so on; a cut-off record at
    // the end is ignored.
    for (std::size_t at = 8; at + 75 <= file.size(); at += 75) {
        // The compared length includes the terminating NUL, so "GPL" does not match a record named
        // "GPL-2".
        if (file.compare(at, name.size() + 1, name.c_str(), name.size() + 1) == 0) {
            return file.substr(at, 75);
        }
    }
    return {};
}

std::uint32_t JobRun::record_count(const std::string& folder) const {
    const std::string file = read(folder + "/DIRINFO.SYS");
    if (file.size() < 8) {
        return 0;
    }
    std::uint32_t count = 0;
    // The count is little-endian in bytes 4 to 7, read from the highest down: F4 01 00 00 gives 1,
    // then 1 << 8 | 0xF4 = 500. The cast to an unsigned byte stops 0xF4 from being sign-extended
    // where char is signed.
    for (int i = 3; i >= 0; --i) {
        count = count << 8 | static_cast<std::uint8_t>(file[4 + static_cast<std::size_t>(i)]);
    }
    return count;
}

std::string document_record(const std::string& name, const std::string& title, std::uint16_t hidden,
                            std::uint8_t level, std::uint8_t mark) {
    std::string record(75, '\0');
    // Each replace swaps equally many bytes, so the record stays 75 long and unused bytes stay
    // zero. A name over 13 bytes would run into the title.
    record.replace(0, name.size(), name);          // 0: name, 13 bytes
    record.replace(13, title.size(), title);       // 13: title, 31 bytes
    record[70] = static_cast<char>(hidden & 0xFF); // 70: hidden, u16
    record[71] = static_cast<char>(hidden >> 8);
    record[72] = static_cast<char>(level); // 72: level; 73 reserved
    record[74] = static_cast<char>(mark);  // 74: mark
    return record;
}

std::vector<std::uint8_t> screen_levels(const fs::path& file) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> levels = test_support::read_grey_levels(file, width, height);
    // Any other size gives an empty result, so a caller that checks for empty can index by row *
    // 640 + column.
    if (width != 640 || height != 240) {
        return {};
    }
    return levels;
}

int host_command(const std::string& line, std::string* output) {
    test_support::HostRun run = test_support::run_host(line);
    if (output != nullptr) {
        *output = run.output;
    }
    return run.status;
}

} // namespace jobs_test
