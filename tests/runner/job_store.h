#pragma once
// A fresh terminal DOS on a temporary store, the job state of a run and a
// gate that answers message boxes with OK and tells their message numbers.

#include "dos/dos_machine.h"
#include "platform/gate.h"
#include "settings/settings.h"
#include "test_support/recording_gate.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace job_test {

class MessageGate final : public test_support::RecordingGate {
public:
    // The numbers of the user messages shown, in order; 0 for another text.
    std::vector<int> messages() const;

protected:
    std::uint32_t answer(platform::Service id, void* record) override;
};

class JobStore {
public:
    // With `programs`, exec runs the built-in programs it holds (their
    // marker files must be put on the drives).
    explicit JobStore(const terminal::ProgramRegistry* programs = nullptr);
    ~JobStore();

    terminal::DosMachine& dos() { return *m_dos; }
    const std::filesystem::path& root() const { return m_root; }
    // Writes a host file under the store (path relative to STORE, e.g. "D/DATA/MAIL/X.TXT").
    void put(const std::string& relative, const std::string& bytes);
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

    // Sets up the job: operation, archiver kind and path, source, target,
    // archive name and the selected files.
    void job(std::uint16_t operation, std::uint16_t kind, const char* archiver, const char* source,
             const char* target, const char* name, const std::vector<std::string>& files);

    MessageGate gate;

private:
    std::filesystem::path m_root;
    terminal::Settings m_settings;
    std::unique_ptr<terminal::DosMachine> m_dos;
    std::vector<char> m_file_list;
};

} // namespace job_test
