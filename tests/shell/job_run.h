#pragma once
// A fresh `zorvelt store init` store for each test, the zorvelt command
// run on it in-process with an answers script, and what the run left: the
// transcript's events, the store's files and the records of its folders.

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {
class Machine;
}

namespace jobs_test {

namespace fs = std::filesystem;

// Shift-JIS of a UTF-8 literal.
std::string sj(std::string_view utf8);

class JobRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `zorvelt --store S --screens R/screens --transcript R/t.jsonl
    // [--answers R/answers.txt] args...`; store commands get only --store,
    // and "store init" nothing. Answers the exit status.
    int zorvelt(const std::vector<std::string>& args, const std::string& answers = {});

    // Events of the last run's transcript, all or those of one name.
    std::vector<nlohmann::json> events(const std::string& name = {}) const;
    // Texts of the message boxes the last run showed, in order (UTF-8).
    std::vector<std::string> boxes() const;
    // Templates of the dialogs the last run opened, in order (UTF-8).
    std::vector<std::string> dialogs() const;
    // How often the last run ended the program at this DOS path.
    std::size_t program_runs(const std::string& dos_path) const;
    // The screen saved while the tool waited for the key that ends an
    // archiver run (the first one after the interpreter ended).
    fs::path key_wait_screen() const;
    // The controls of the last "dialog_texts" event of a template.
    nlohmann::json dialog_texts(const std::string& template_name) const;

    // Host path of a path under the store ("D/DATA/MAIL/X.TXT").
    fs::path at(const std::string& relative) const { return m_store / relative; }
    void put(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;

    // The 75-byte record of `name` in the folder's DIRINFO.SYS (empty when
    // none) and the file's record count.
    std::string record_of(const std::string& folder, const std::string& name) const;
    std::uint32_t record_count(const std::string& folder) const;

    // Called on the booted terminal before the tool starts (faults, a full drive).
    std::function<void(terminal::Machine&)> m_before_run;

    fs::path m_root;
    fs::path m_store;
    std::string m_out;
    std::string m_err;
};

// The 75 bytes a document record holds, from its fields.
std::string document_record(const std::string& name, const std::string& title,
                            std::uint16_t hidden = 0, std::uint8_t level = 0,
                            std::uint8_t mark = 0);

// A saved screen as grey levels 0-15 (the terminal writes level x 17),
// 640 x 240, row by row; empty when it cannot be read.
std::vector<std::uint8_t> screen_levels(const fs::path& png);

// Runs a host command line; its exit status and what it wrote to stdout.
int host_command(const std::string& line, std::string* output = nullptr);

} // namespace jobs_test
