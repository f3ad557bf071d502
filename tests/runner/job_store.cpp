/*
 * Builds a temporary folder tree that acts as the DOS drives, and fills in the job state an
 * archiver run reads. The constructor installs the DOS machine and the message gate globally, and
 * the destructor takes them out again before deleting the tree. Tests put files in, describe a run
 * with job(), and afterwards read files and message numbers back.
 */
#include "job_store.h"

#include "config/tool_table.h"
#include "core/bounded_text.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "platform/dos.h"
#include "platform/service_args.h"
#include "shell/tool_reset.h"
#include "storage/critical_error.h"
#include "test_support/temp_store.h"

namespace job_test {

std::vector<int> MessageGate::messages() const {
    std::vector<int> out;
    for (const test_support::Call& c : calls_of(platform::Service::MessageBox)) {
        // By the table entry the text came from: two messages share a text.
        int number = 0;
        // Goes through the whole table without stopping, so the last matching entry counts. A text
        // that is not from the table is reported as 0.
        for (std::uint16_t n = 1; n <= core::kMessageCount; ++n) {
            if (c.text_at == core::message_text(n)) {
                number = n;
            }
        }
        out.push_back(number);
    }
    return out;
}

// Answers message boxes with OK so that a run never waits for a user, and reports 1 for card
// power. Other services get 0.
std::uint32_t MessageGate::answer(platform::Service id, void* record) {
    static_cast<void>(record);
    if (id == platform::Service::MessageBox) {
        return platform::box::kOk;
    }
    if (id == platform::Service::CardPower) {
        return 1;
    }
    return 0;
}

JobStore::JobStore(const terminal::ProgramRegistry* programs) {
    m_root =
        test_support::fresh_folder("zv-job", {"A/DATA/ZORVELT", "A/DATA/WORK", "D/DATA/ZORVELT",
                                              "D/DATA/MAIL", "D/DATA/WORK", "D/SYS", "I", "J"});
    m_dos = std::make_unique<terminal::DosMachine>(m_root, m_settings, programs, nullptr);
    platform::install_dos(m_dos.get());
    platform::install_device_gate(&gate);
    shell::reset_tool_state();
    storage::install_critical_error_hook(); // as the entry does first thing
}

JobStore::~JobStore() {
    storage::remove_critical_error_hook();
    platform::install_device_gate(nullptr);
    shell::reset_tool_state();
    platform::install_dos(nullptr);
    // The overload with an error code does not throw for file system errors, which would end the
    // program inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void JobStore::put(const std::string& relative, const std::string& bytes) {
    test_support::write_file(m_root / relative, bytes);
}

std::string JobStore::read(const std::string& relative) const {
    return test_support::read_file(m_root / relative);
}

bool JobStore::exists(const std::string& relative) const {
    return std::filesystem::exists(m_root / relative);
}

void JobStore::job(std::uint16_t operation, std::uint16_t kind, const char* archiver,
                   const char* source, const char* target, const char* name,
                   const std::vector<std::string>& files) {
    auto& state = core::job_state;
    state.linkage.operation = operation;
    state.archiver_kind = kind;
    core::copy_text(state.archiver_path, sizeof state.archiver_path, archiver);
    core::copy_text(state.linkage.source_folder, sizeof state.linkage.source_folder, source);
    core::copy_text(state.job.folder, sizeof state.job.folder, target);
    core::copy_text(state.job.file_name, sizeof state.job.file_name, name);
    // Each name has a fixed slot of kDosNameBytes, so the second starts at exactly that offset.
    // The extra byte leaves a zero after the last slot, and an empty list is that zero alone.
    m_file_list.assign(files.size() * core::kDosNameBytes + 1, '\0');
    for (std::size_t i = 0; i < files.size(); ++i) {
        core::copy_text(m_file_list.data() + i * core::kDosNameBytes, core::kDosNameBytes,
                        files[i].c_str());
    }
    // The state only borrows this buffer. It is valid until the next job() call or the end of the
    // store, and is set after assign because that may move the data.
    state.file_list = m_file_list.data();
    state.linkage.file_count = static_cast<std::uint16_t>(files.size());
}

} // namespace job_test
