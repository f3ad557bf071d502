#include "tool_run.h"

#include "desktop/interactive_user.h"
#include "dos_names.h"
#include "machine/store_layout.h"
#include "platform/dos.h"

#include <map>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// The largest selection whose entries fit in the tool's 64 KiB block.
constexpr std::size_t kMostFiles = 0xFFFF / kLinkageEntryBytes;

// What the documents folders of both media hold: host path -> size, time.
using Snapshot = std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>>;

bool is_store_file(const fs::path& file) {
    const std::string name = file.filename().string();
    return name == "DIRINFO.SYS" || name == "DATAINFO.SYS" || name == "ADRINFO.SYS";
}

Snapshot snapshot(const fs::path& store) {
    Snapshot files;
    for (const char* top : {"A/DATA", "D/DATA"}) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(store / top, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->is_regular_file(ec) && !is_store_file(it->path())) {
                files[it->path()] = {it->file_size(ec), it->last_write_time(ec)};
            }
        }
    }
    return files;
}

// "D/DATA/MAIL/X.LZH" under the store as the terminal names it.
std::string dos_name_of(const fs::path& store, const fs::path& file) {
    // Lexical: the snapshot's paths are the store's own, and resolving links
    // for each of hundreds of files made costs more than the rest of the report.
    std::string relative = file.lexically_relative(store).generic_string();
    for (char& c : relative) {
        if (c == '/') {
            c = '\\';
        }
    }
    return relative.size() > 1 ? relative.substr(0, 1) + ":" + relative.substr(1) : relative;
}

std::string write_dos_file(platform::Dos& dos, const std::string& path, const std::string& bytes) {
    platform::FileHandle handle = 0;
    if (const std::uint16_t e = dos.create(path.c_str(), platform::attribute::kNormal,
                                           platform::open_mode::kWrite, handle);
        e != 0) {
        return "cannot create the linkage file " + sjis_to_utf8(path) + " (DOS error " +
               std::to_string(e) + ")";
    }
    std::size_t at = 0;
    std::string error;
    while (at < bytes.size() && error.empty()) {
        const auto chunk =
            static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size() - at, 0x8000));
        std::uint16_t done = 0;
        if (dos.write(handle, bytes.data() + at, chunk, done) != 0 || done != chunk) {
            error = "cannot write the linkage file " + sjis_to_utf8(path);
        }
        at += chunk;
    }
    if (dos.close(handle) != 0 && error.empty()) {
        error = "cannot close the linkage file " + sjis_to_utf8(path);
    }
    return error;
}

// The e-mail application writes and removes its linkage file while the
// card is fine; the run itself meets the card in the state asked for.
class CardInHand {
public:
    explicit CardInHand(terminal::DosMachine& dos) : m_dos(dos), m_state(dos.card_state()) {
        m_dos.set_card_state(terminal::CardState::Ok);
    }
    ~CardInHand() { m_dos.set_card_state(m_state); }
    CardInHand(const CardInHand&) = delete;
    CardInHand& operator=(const CardInHand&) = delete;

private:
    terminal::DosMachine& m_dos;
    terminal::CardState m_state;
};

void print_outcome(const terminal::RunOutcome& outcome, const Snapshot& before,
                   const Snapshot& after, const fs::path& store, bool user_answers,
                   std::ostream& out) {
    bool made = false;
    for (const auto& [file, stamp] : after) {
        const auto was = before.find(file);
        if (was == before.end() || was->second != stamp) {
            out << (was == before.end() ? "made " : "changed ") << dos_name_of(store, file) << " ("
                << stamp.first << " bytes)\n";
            made = true;
        }
    }
    if (!made && !outcome.last_message.empty()) {
        std::string text = outcome.last_message;
        for (char& c : text) {
            if (c == '\n') {
                c = ' ';
            }
        }
        // The message table pads its lines with full-width blanks.
        constexpr std::string_view kWideBlank = "\xE3\x80\x80";
        while (text.ends_with(kWideBlank) || text.ends_with(' ')) {
            text.resize(text.size() - (text.back() == ' ' ? 1 : kWideBlank.size()));
        }
        out << "last message: " << text << "\n";
    }
    out << "the tool ended with status " << outcome.tool_status;
    if (!outcome.started_program.empty()) {
        out << " and started " << outcome.started_program;
    }
    if (user_answers && outcome.answers_left > 0 && !outcome.answers_mismatched) {
        out << " (" << outcome.answers_left << " answers not used)";
    }
    out << "\n";
}

} // namespace

std::optional<Job> check_job(const Request& r, std::ostream& err) {
    Job job;
    job.linkage.operation = r.command == Command::Decompress ? LinkageOperation::Decompress
                                                             : LinkageOperation::Compress;
    const DosName folder = check_store_folder(r.folder);
    if (!folder.sjis) {
        err << "zorvelt: " << folder.error << "\n";
        return std::nullopt;
    }
    job.linkage.source_folder = *folder.sjis;
    if (r.files.size() > kMostFiles) {
        err << "zorvelt: at most " << kMostFiles << " documents can be selected at once\n";
        return std::nullopt;
    }
    for (const std::string& file : r.files) {
        const DosName name = check_dos_name(file);
        if (!name.sjis) {
            err << "zorvelt: " << name.error << "\n";
            return std::nullopt;
        }
        job.linkage.files.push_back(*name.sjis);
    }
    job.linkage_path = kDefaultLinkagePath;
    if (!r.linkage.empty()) {
        const DosName path = check_dos_path(r.linkage);
        if (!path.sjis) {
            err << "zorvelt: --linkage: " << path.error << "\n";
            return std::nullopt;
        }
        job.linkage_path = *path.sjis;
    }
    return job;
}

int run_tool(const Request& r, const fs::path& store, const std::optional<Job>& job,
             const std::vector<terminal::AnswerStep>& answers, const Launch& launch,
             std::ostream& out, std::ostream& err) {
    if (launch.tool == nullptr) {
        err << "zorvelt: starting the tool is not available yet: the tool is not built in\n";
        return kStatusNoTerminal;
    }
    terminal::MachineOptions options;
    options.store = store;
    options.card = r.card;
    options.answers = answers;
    options.screens = r.screens;
    options.transcript = r.transcript;
    options.report = &err;
    std::string error;
    std::unique_ptr<terminal::Machine> machine = terminal::Machine::open(options, error);
    if (!machine) {
        err << "zorvelt: " << error << "\n";
        return kStatusNoTerminal;
    }
    std::vector<std::string> arguments;
    if (job) {
        CardInHand card(machine->dos());
        error = write_dos_file(machine->dos(), job->linkage_path, encode_linkage(job->linkage));
        if (!error.empty()) {
            err << "zorvelt: " << error << "\n";
            return kStatusNoTerminal;
        }
        arguments.push_back(job->linkage_path);
    }
    // The desktop window takes the scripted user's place for the whole run.
    std::unique_ptr<terminal::UserAgent> desktop;
    if (r.interactive) {
        desktop = terminal::make_interactive_user(machine->display(), r.scale, &error);
        if (!desktop) {
            err << "zorvelt: " << error << "\n";
            return kStatusNoTerminal;
        }
        machine->system().set_user(desktop.get());
    }
    if (launch.before_run) {
        launch.before_run(*machine);
    }
    const Snapshot before = snapshot(store);
    const terminal::RunOutcome outcome = machine->run_tool(launch.tool, arguments);
    if (launch.after_run) {
        launch.after_run(*machine);
    }
    if (job) {
        CardInHand card(machine->dos());
        if (machine->dos().remove(job->linkage_path.c_str()) != 0) {
            err << "zorvelt: could not remove the linkage file " << sjis_to_utf8(job->linkage_path)
                << "\n";
        }
    }
    print_outcome(outcome, before, snapshot(store), store, !r.answers.empty(), out);
    if (outcome.answers_mismatched) {
        return kStatusAnswers;
    }
    if (outcome.started_program.empty()) {
        // Closing the desktop window is how a person leaves the tool.
        if (r.interactive) {
            return kStatusDone;
        }
        err << "zorvelt: the tool ended without handing back to a caller\n";
        return kStatusNoTerminal;
    }
    return kStatusDone;
}

} // namespace app
