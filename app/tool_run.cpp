#include "tool_run.h"

#include "archive_format.h"
#include "card_in_hand.h"
#include "common/interruption.h"
#include "desktop/interactive_user.h"
#include "dos/host.h"
#include "dos_files.h"
#include "dos_names.h"
#include "machine/machine.h"
#include "machine/store_layout.h"
#include "messages.h"
#include "platform/dos.h"
#include "recovery.h"
#include "run_judgement.h"
#include "store_access.h"
#include "store_sync.h"
#include "tool_table_file.h"

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>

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

// A drive on an image has no host folder to walk: its files are listed
// through the drive's host, past the DOS, so no card check or injected
// fault of the run sees these calls. Times are DOS times (two seconds).
void snapshot_volume(terminal::dos::Host& host, const terminal::dos::Path& folder,
                     const fs::path& at, Snapshot& files) {
    constexpr std::size_t kDeepest = 32; // a DOS path of 64 bytes holds no more
    std::vector<terminal::dos::Listed> entries;
    if (folder.size() > kDeepest ||
        host.list(
            folder, [](const std::string&) { return true; }, entries) != 0) {
        return;
    }
    for (const terminal::dos::Listed& e : entries) {
        terminal::dos::Path inner = folder;
        inner.push_back(e.name);
        const fs::path where = at / sjis_to_utf8(e.name);
        if (e.info.folder) {
            snapshot_volume(host, inner, where, files);
        } else if (!is_store_file(where)) {
            const auto stamp =
                std::chrono::seconds(std::uint32_t{e.info.date} << 16U | e.info.time);
            files[where] = {e.info.size, fs::file_time_type(stamp)};
        }
    }
}

// The files under a host folder, walked by descriptors: each entry is
// looked at from its own folder, not by a path resolved from the top
// again. Folders are entered, not followed through links; a link to a file
// counts as that file. Takes `dir` and closes it.
void snapshot_folder(DIR* dir, const fs::path& at, Snapshot& files, int depth) {
    constexpr int kDeepest = 64;
    const int fd = ::dirfd(dir);
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view name = d->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool folder = d->d_type == DT_DIR;
        if (d->d_type == DT_UNKNOWN) {
            struct stat own {};
            folder =
                ::fstatat(fd, d->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode);
        }
        const fs::path where = at / d->d_name;
        if (folder) {
            const int inner =
                depth < kDeepest
                    ? ::openat(fd, d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                    : -1;
            if (DIR* below = inner >= 0 ? ::fdopendir(inner) : nullptr) {
                snapshot_folder(below, where, files, depth + 1);
            } else if (inner >= 0) {
                ::close(inner);
            }
            continue;
        }
        // One stat for the size and the time; the times are only compared
        // with each other.
        struct stat st {};
        if (::fstatat(fd, d->d_name, &st, 0) == 0 && S_ISREG(st.st_mode) && !is_store_file(where)) {
            const auto stamp = std::chrono::seconds(st.st_mtim.tv_sec) +
                               std::chrono::nanoseconds(st.st_mtim.tv_nsec);
            files[where] = {static_cast<std::uintmax_t>(st.st_size),
                            fs::file_time_type(
                                std::chrono::duration_cast<fs::file_time_type::duration>(stamp))};
        }
    }
    ::closedir(dir);
}

Snapshot snapshot(terminal::Machine& machine, const fs::path& store) {
    Snapshot files;
    for (const char letter : {'A', 'D'}) {
        const fs::path top = store / std::string(1, letter) / "DATA";
        if (!terminal::drive_image_path(store, machine.settings(), letter).empty()) {
            if (terminal::dos::Host* host = machine.dos().drive_host(letter)) {
                snapshot_volume(*host, {"DATA"}, top, files);
            }
            continue;
        }
        if (DIR* dir = ::opendir(top.c_str())) {
            snapshot_folder(dir, top, files, 0);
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

// The console rows of the run on stdout: on a terminal the row being
// written is rewritten in place, elsewhere each row is one line once done.
// A pipe or file gets the rows in batches, each within a tenth of a second
// of its row, also while the tool waits and nothing more comes: a flusher
// thread sends on what is pending. The first rows go out at once, each on
// its own: a short job is over before a thread would have started.
class ConsolePrinter {
public:
    ConsolePrinter(std::ostream& out, bool live, bool quiet)
        : m_out(out), m_live(live), m_quiet(quiet) {}
    ~ConsolePrinter() { end_row(); }
    ConsolePrinter(const ConsolePrinter&) = delete;
    ConsolePrinter& operator=(const ConsolePrinter&) = delete;

    void row(const std::string& text, bool done) {
        if (m_quiet) {
            return;
        }
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_live) {
            m_out << "\r\x1b[K" << text;
            m_open = !done;
            if (done) {
                m_out << '\n';
            }
            m_out.flush();
        } else if (done) {
            m_out << text << '\n';
            if (m_rows_sent_at_once < kRowsSentAtOnce) {
                ++m_rows_sent_at_once;
                m_out.flush();
                return;
            }
            if (!m_flusher.joinable()) {
                m_flusher = std::thread([this] { send_on(); });
            }
            if (!m_pending) {
                m_pending = true;
                m_wake.notify_one();
            }
        }
    }
    // The run is over: what is pending goes out, and the flusher stops (the
    // stream is the caller's alone again).
    void end_row() {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_flusher.joinable()) {
            m_flusher.join();
        }
        if (m_open) {
            m_out << '\n';
            m_open = false;
        }
        m_out.flush();
    }

private:
    void send_on() {
        // Rows that come together leave together: the first one pending
        // waits a little for the others, well within the tenth of a second.
        constexpr auto kGather = std::chrono::milliseconds(50);
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_pending || m_stopping; });
            if (m_stopping) {
                return;
            }
            m_wake.wait_for(lock, kGather, [this] { return m_stopping; });
            m_out.flush();
            m_pending = false;
        }
    }

    static constexpr int kRowsSentAtOnce = 16;

    std::ostream& m_out;
    bool m_live;
    bool m_quiet;
    bool m_open = false;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_pending = false; // rows written but not yet flushed
    bool m_stopping = false;
    int m_rows_sent_at_once = 0;
    std::thread m_flusher;
};

std::vector<MadeFile> made_files(platform::Dos& dos, const Snapshot& before, const Snapshot& after,
                                 const fs::path& store) {
    std::vector<MadeFile> made;
    std::map<std::string, std::set<std::string>> records; // by folder
    for (const auto& [file, stamp] : after) {
        const auto was = before.find(file);
        if (was != before.end() && was->second == stamp) {
            continue;
        }
        MadeFile f;
        f.dos_path = dos_name_of(store, file);
        f.bytes = stamp.first;
        f.changed = was != before.end();
        // X/DATA/FOLDER/NAME is a document of FOLDER; deeper is none.
        // The snapshot's paths all lie under the store: no need to resolve them.
        const fs::path relative = file.lexically_relative(store);
        std::vector<std::string> parts;
        for (const fs::path& p : relative) {
            parts.push_back(p.string());
        }
        if (parts.size() >= 4) {
            f.folder = parts[0] + ":\\DATA\\" + parts[2];
            if (parts.size() > 4) {
                f.place = MadeFile::Place::SubFolder;
            } else {
                const std::string sjis_folder = utf8_to_sjis(f.folder);
                auto it = records.find(sjis_folder);
                if (it == records.end()) {
                    const std::vector<std::string> names = record_names(dos, sjis_folder);
                    it = records.emplace(sjis_folder, std::set(names.begin(), names.end())).first;
                }
                f.place = it->second.count(utf8_to_sjis(parts[3])) != 0
                              ? MadeFile::Place::Document
                              : MadeFile::Place::Unregistered;
            }
        }
        made.push_back(std::move(f));
    }
    return made;
}

void print_made(const std::vector<MadeFile>& made, std::ostream& out) {
    for (const MadeFile& f : made) {
        const std::string bytes = std::to_string(f.bytes);
        out << fill(f.changed ? trn("changed {} ({} byte)", "changed {} ({} bytes)", f.bytes)
                              : trn("made {} ({} byte)", "made {} ({} bytes)", f.bytes),
                    {f.dos_path, bytes});
        switch (f.place) {
        case MadeFile::Place::Document:
            out << fill(tr(", a document of {}"), {f.folder});
            break;
        case MadeFile::Place::Unregistered:
            out << fill(tr(", in {} without a record"), {f.folder});
            break;
        case MadeFile::Place::SubFolder:
            out << fill(
                tr(", in a sub-folder: no document of {} (only the folder's own files are)"),
                {f.folder});
            break;
        case MadeFile::Place::Elsewhere:
            break;
        }
        out << "\n";
    }
}

bool window_closed(const std::vector<terminal::Event>& events) {
    for (const terminal::Event& e : events) {
        if (e.name == "window_closed") {
            return true;
        }
    }
    return false;
}

// A decompress job's archive that the configured program cannot read is
// pointed out before the tool starts; the run goes on as configured.
void hint_archive_format(terminal::Machine& machine, const Request& r, const Job& job,
                         std::ostream& err) {
    if (r.command != Command::Decompress || job.linkage.files.empty()) {
        return;
    }
    const std::string path = job.linkage.source_folder + "\\" + job.linkage.files.front();
    std::optional<std::string> bytes;
    {
        CardInHand card(machine.dos());
        bytes = read_dos_file(machine.dos(), path, kFormatSniffBytes);
    }
    if (!bytes) {
        return;
    }
    const ArchiveFormat format = archive_format_of(*bytes);
    const ToolTableFile table = find_tool_table(machine);
    const std::string program = program_part(table.effective.melt_exe);
    const ArchiveFormat reads = format_read_by(program);
    if (format == ArchiveFormat::Unknown || reads == ArchiveFormat::Unknown || format == reads) {
        return;
    }
    err << fill(tr("zorvelt: {} is {}, but the decompress program is {}, which reads {}; to read "
                   "it, set its program with:\n"),
                {sjis_to_utf8(job.linkage.files.front()), format_name(format),
                 sjis_to_utf8(program), format_name(reads, true)})
        << "    zorvelt";
    if (!r.store.empty()) {
        err << " --store " << r.store;
    }
    err << " config --decompress " << decompress_program_for(format) << "\n";
}

// UUEX.EXE encodes one file a run (the tool proposes the first of the
// selection): the others are named with the result, so that no file is
// left out unsaid.
std::string single_file_note(terminal::Machine& machine, const Request& r, const Job& job) {
    if (r.command != Command::Compress || job.linkage.files.size() < 2) {
        return {};
    }
    const ToolTableFile table = find_tool_table(machine);
    if (program_part(table.effective.freeze_exe) != "UUEX.EXE") {
        return {};
    }
    std::string note = fill(tr("UUEX.EXE encodes one file a run: {} is encoded; not encoded:"),
                            {sjis_to_utf8(job.linkage.files.front())});
    for (std::size_t i = 1; i < job.linkage.files.size(); ++i) {
        note += " " + sjis_to_utf8(job.linkage.files[i]);
    }
    return note + "\n";
}

// The most bytes of a document title, as the file-name dialog takes it.
constexpr std::size_t kTitleBytes = 30;
constexpr std::size_t kBaseNameBytes = 8;

bool check_choice(const Request& r, Job& job, std::ostream& err) {
    const DosName to = check_store_folder(r.to);
    if (!to.sjis) {
        err << "zorvelt: --to: " << to.error << "\n";
        return false;
    }
    JobChoice choice;
    choice.decompress = r.command == Command::Decompress;
    choice.folder = sjis_to_utf8(*to.sjis);
    choice.title = r.title;
    choice.overwrite = r.overwrite;
    if (!choice.decompress) {
        if (r.name.empty()) {
            err << tr("zorvelt: compress --to needs --name NAME, the archive's name (1-8 "
                      "characters; the extension comes from the archiver)\n");
            return false;
        }
        const DosName name = check_dos_name(r.name);
        if (!name.sjis) {
            err << "zorvelt: --name: " << name.error << "\n";
            return false;
        }
        if (name.sjis->find('.') != std::string::npos || name.sjis->size() > kBaseNameBytes) {
            err << fill(tr("zorvelt: --name: {} is no base name: give 1-8 characters without an "
                           "extension (the archiver gives it)\n"),
                        {r.name});
            return false;
        }
        choice.name = sjis_to_utf8(*name.sjis);
        const std::string title = utf8_to_sjis(r.title);
        if (sjis_to_utf8(title) != r.title || title.find_first_of("\r\n") != std::string::npos) {
            err << tr("zorvelt: --title: the title must be one line that Shift-JIS can write\n");
            return false;
        }
        if (title.size() > kTitleBytes) {
            err << fill(tr("zorvelt: --title: at most {} bytes of Shift-JIS (15 full-width "
                           "characters); this one has {}\n"),
                        {std::to_string(kTitleBytes), std::to_string(title.size())});
            return false;
        }
    }
    job.choice = choice;
    return true;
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
        err << fill(tr("zorvelt: at most {} documents can be selected at once\n"),
                    {std::to_string(kMostFiles)});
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
    if (!r.to.empty() && !check_choice(r, job, err)) {
        return std::nullopt;
    }
    return job;
}

int run_tool(const Request& r, const fs::path& store, const std::optional<Job>& job,
             const std::vector<terminal::AnswerStep>& answers, const Launch& launch,
             std::ostream& out, std::ostream& err) {
    if (launch.tool == nullptr) {
        err << tr("zorvelt: starting the tool is not available yet: the tool is not built in\n");
        return kStatusNoTerminal;
    }
    ConsolePrinter printer(out, launch.live_console, r.quiet);
    terminal::MachineOptions options;
    options.store = store;
    options.card = r.card;
    options.answers = answers;
    std::shared_ptr<JobUser> job_user;
    if (job && job->choice) {
        job_user = std::make_shared<JobUser>(*job->choice);
        options.planner = plan_with(job_user);
    }
    options.screens = r.screens;
    options.transcript = r.transcript;
    options.report = &err;
    options.console = [&printer](const std::string& row, bool done) { printer.row(row, done); };
    // Only a terminal shows the row being written; elsewhere rows are lines.
    options.console_partial_rows = launch.live_console && !r.quiet;
    std::string error;
    std::unique_ptr<terminal::Machine> machine = terminal::Machine::open(options, error);
    if (!machine) {
        err << "zorvelt: " << error << "\n";
        return kStatusNoTerminal;
    }
    // Nobody sees the screen of a scripted run that keeps no PNG and no
    // transcript (nor a test's look at the machine): its drawing writes no
    // pixel.
    machine->display().set_blind(!r.interactive && r.screens.empty() && r.transcript.empty() &&
                                 !launch.before_run && !launch.after_run);
    // What a run that died left half done, before anything reads the store.
    recover_store(*machine, err);
    if (job && !r.linkage.empty()) {
        // The linkage file is made new and removed after the run: a path
        // that names something already there is refused, not overwritten.
        CardInHand card(machine->dos());
        std::uint8_t attributes = 0;
        if (machine->dos().get_attributes(job->linkage_path.c_str(), attributes) == 0) {
            err << fill(tr("zorvelt: --linkage: {} is there already; the linkage file is made new "
                           "and removed after the run, so give a path where nothing is\n"),
                        {sjis_to_utf8(job->linkage_path)});
            return kStatusUsage;
        }
    }
    // Files added or removed on the host since the last run get their
    // records in step first, as the e-mail application keeps them; the
    // card only when it is there and usable.
    std::error_code ec;
    sync_whole_store(machine->dos().card_state() == terminal::CardState::Ok &&
                     fs::is_directory(store / "A" / "DATA", ec));
    std::vector<std::string> arguments;
    std::string unencoded;
    if (job) {
        hint_archive_format(*machine, r, *job, err);
        unencoded = single_file_note(*machine, r, *job);
        CardInHand card(machine->dos());
        // Without the note (a full drive) the linkage file is not written
        // either, and says why.
        note_linkage_file(*machine, job->linkage_path);
        error = write_dos_file(*machine, job->linkage_path, encode_linkage(job->linkage),
                               "the linkage file");
        if (!error.empty()) {
            forget_linkage_file(*machine);
            err << "zorvelt: " << error << "\n";
            return kStatusNoTerminal;
        }
        arguments.push_back(job->linkage_path);
    }
    // The desktop window takes the scripted user's place for the whole run.
    std::unique_ptr<terminal::UserAgent> desktop;
    if (r.interactive) {
        desktop = terminal::make_interactive_user(machine->display(), r.scale, &error, r.screens);
        if (!desktop) {
            if (job) {
                CardInHand card(machine->dos());
                if (machine->dos().remove(job->linkage_path.c_str()) == 0) {
                    forget_linkage_file(*machine);
                }
            }
            err << "zorvelt: " << error << "\n";
            return kStatusNoTerminal;
        }
        machine->system().set_user(desktop.get());
    }
    if (launch.before_run) {
        launch.before_run(*machine);
    }
    const Snapshot before = snapshot(*machine, store);
    const terminal::RunOutcome outcome = machine->run_tool(launch.tool, arguments);
    printer.end_row();
    if (launch.after_run) {
        launch.after_run(*machine);
    }
    if (job) {
        CardInHand card(machine->dos());
        if (machine->dos().remove(job->linkage_path.c_str()) != 0) {
            err << fill(tr("zorvelt: could not remove the linkage file {}\n"),
                        {sjis_to_utf8(job->linkage_path)});
        } else {
            forget_linkage_file(*machine);
        }
    }
    const std::vector<MadeFile> made =
        made_files(machine->dos(), before, snapshot(*machine, store), store);
    print_made(made, out);
    if (!made.empty()) {
        out << unencoded;
    }
    // Stopped by a signal: the command says so itself, in one line.
    if (terminal::interruption() != 0) {
        return kStatusCancelled;
    }
    if (outcome.answers_mismatched) {
        return kStatusAnswers;
    }
    Judgement judged = judge_run(r.command, outcome.events, made);
    // A job left undone on purpose by the command line's user failed.
    if (job_user && !job_user->refusal().empty() && judged.status != kStatusDone) {
        judged.status = kStatusFailed;
        judged.what = fill(tr("the job failed: {}"), {job_user->refusal()});
    }
    if (judged.status == kStatusDone && made.empty() && !judged.last_message.empty()) {
        out << fill(tr("last message: {}\n"), {judged.last_message});
    }
    if (!r.quiet) {
        out << fill(tr("the tool ended with status {}"), {std::to_string(outcome.tool_status)});
        if (!outcome.started_program.empty()) {
            out << fill(tr(" and started {}"), {outcome.started_program});
        }
        if (!r.answers.empty() && outcome.answers_left > 0) {
            out << fill(trn(" ({} answer not used)", " ({} answers not used)",
                            static_cast<unsigned long>(outcome.answers_left)),
                        {std::to_string(outcome.answers_left)});
        }
        out << "\n";
    }
    // Closing the window is how a person leaves the tool; else a run that
    // never handed back did not run as the terminal runs it.
    if (outcome.started_program.empty() && !window_closed(outcome.events)) {
        err << tr("zorvelt: the tool ended without handing back to a caller\n");
        return kStatusNoTerminal;
    }
    if (judged.status != kStatusDone) {
        err << "zorvelt: " << judged.what << "\n";
        if (!judged.last_message.empty()) {
            err << fill(tr("zorvelt: last message: {}\n"),
                        {describe_message(judged.last_message_number, judged.last_message)});
        }
        if (judged.archiver_failed) {
            err << tr("zorvelt: the archiver printed:\n");
            for (const std::string& row : judged.console_rows) {
                err << "  " << row << "\n";
            }
        }
    }
    return judged.status;
}

} // namespace app
