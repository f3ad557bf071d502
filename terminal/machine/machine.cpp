/*
 * Boots a terminal on a locked store folder or wholly in memory, runs a tool's entry in it and
 * gathers what happened. Both ways of opening end in one constructor, which builds the parts in
 * order of dependence and installs the DOS and the device gate last. Events pass through the run
 * log, which keeps them for the outcome, forwards them to the transcript and sets off work when a
 * program ends or the tool hands back. A store's lock is taken before its settings and images are
 * read and passes to the machine once that is built.
 */
#include "machine/machine.h"

#include "archivers/archivers.h"
#include "bios/bios_clock.h"
#include "bios/video.h"
#include "card/card.h"
#include "command/interpreter.h"
#include "dos/fat_host.h"
#include "machine/store_layout.h"
#include "platform/dos.h"
#include "platform/gate.h"
#include "resources/bitmaps.h"
#include "text/cp932.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace terminal {

namespace fs = std::filesystem;

// Hands every event to the transcript and keeps what the closing lines
// of a run tell.
class Machine::RunLog final : public EventLog {
public:
    explicit RunLog(EventLog* transcript) : m_transcript(transcript) {}

    // The two callbacks record events of their own through this same method, so their places fix
    // the order in the log. A row in progress at a program's end gives "console", then
    // "program_exit"; a hand-back gives "start_program", then "screen". Neither nested event has a
    // name that sets off a callback, so the re-entry ends there.
    void record(const Event& event) override {
        // What a program printed is done when it ends, before its end is told.
        if (event.name == "program_exit" && m_on_program_exit) {
            m_on_program_exit();
        }
        m_events.push_back(event);
        // A later box or start replaces the value kept, so the outcome holds the last one. A box
        // without a text field sets it to empty.
        if (event.name == "message_box") {
            m_last_message = text_field(event, "text");
        } else if (event.name == "start_program") {
            m_started_program = text_field(event, "path");
        }
        if (m_transcript != nullptr) {
            m_transcript->record(event);
        }
        if (event.name == "start_program" && m_on_hand_back) {
            m_on_hand_back();
        }
    }

    // Called when the tool starts the program it hands back to.
    void on_hand_back(std::function<void()> action) { m_on_hand_back = std::move(action); }
    // Called when a program ends, before its end is recorded.
    void on_program_exit(std::function<void()> action) { m_on_program_exit = std::move(action); }

    // Leaves an empty list behind, so events recorded afterwards start a new one.
    std::vector<Event> take_events() { return std::exchange(m_events, {}); }

    const std::string& last_message() const { return m_last_message; }
    const std::string& started_program() const { return m_started_program; }

private:
    // The first field with this name that holds a string wins; one of another type is passed over,
    // and with no match the answer is empty.
    static std::string text_field(const Event& event, std::string_view name) {
        for (const auto& [key, value] : event.fields) {
            if (key == name && std::holds_alternative<std::string>(value)) {
                return std::get<std::string>(value);
            }
        }
        return {};
    }

    // Not owned, and null when the run has no transcript. The machine declares its transcript
    // before its log, so the transcript is destroyed after it.
    EventLog* m_transcript = nullptr;
    std::function<void()> m_on_hand_back;
    std::function<void()> m_on_program_exit;
    std::vector<Event> m_events;
    std::string m_last_message;
    std::string m_started_program;
};

namespace {

bool is_screen_file(const std::string& name) {
    if (name == "final.png" || name == "handback.png" || name == "mismatch.png") {
        return true;
    }
    // screen-NNN.png, as the scripted user numbers them.
    constexpr std::string_view kPrefix = "screen-";
    constexpr std::string_view kSuffix = ".png";
    // The length test asks for at least one character between the two: "screen-.png" has 11, just
    // 7 + 4, and is refused, while "screen-1.png" has 12 and goes on.
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) ||
        name.size() <= kPrefix.size() + kSuffix.size()) {
        return false;
    }
    const std::string_view digits = std::string_view(name).substr(
        kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    // The number of digits is free: "screen-0012.png" leaves "0012" and passes, "screen-1a.png"
    // fails at the "a".
    return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

fs::path drive_image_path(const fs::path& store, const Settings& settings, char letter) {
    const std::string* setting = settings.drive_image(letter);
    if (setting == nullptr || setting->empty()) {
        return {};
    }
    // With the store at /s, "card.img" becomes /s/card.img, while an absolute name is used as it
    // stands.
    const fs::path image(*setting);
    return image.is_absolute() ? image : store / image;
}

bool open_drive_images(const fs::path& store, const Settings& settings, dos::Drives& drives,
                       std::string& error, std::vector<DamagedImage>* damaged) {
    fat::Options options;
    // A fixed clock dates what is written on the image too, so a run is the
    // same every time.
    if (const std::optional<std::tm> fixed = parse_fixed_clock(settings.fixed_clock)) {
        // FAT packs the time as hours from bit 11, minutes from bit 5 and seconds in steps of two.
        // 13:45:31 gives 26624 + 1440 + 15 = 28079, which reads back as 13:45:30.
        const auto time = static_cast<std::uint16_t>((fixed->tm_hour << 11) | (fixed->tm_min << 5) |
                                                     (fixed->tm_sec / 2));
        // FAT years count from 1980 and tm_year from 1900, hence the 80; tm_mon starts at 0, hence
        // the 1. With tm_year 95, tm_mon 2 and tm_mday 1 this is 7680 + 96 + 1 = 7777.
        const auto date = static_cast<std::uint16_t>(((fixed->tm_year - 80) << 9) |
                                                     ((fixed->tm_mon + 1) << 5) | fixed->tm_mday);
        // Captured by value, because files are written, and dated, after this function's locals
        // are gone.
        options.clock = [time, date](std::uint16_t& t, std::uint16_t& d) {
            t = time;
            d = date;
        };
    }
    for (const char letter : {'A', 'D'}) {
        const fs::path image = drive_image_path(store, settings, letter);
        if (image.empty()) {
            continue;
        }
        std::string why;
        std::vector<fat::Damage> damage;
        std::unique_ptr<dos::Host> host = dos::open_fat_host(image, options, why, &damage);
        // One image that cannot be opened ends the whole call. If A was opened before D failed, it
        // stays in `drives` and is the caller's to drop.
        if (!host) {
            error = std::string(letter == 'A' ? "the card's" : "the main unit's") +
                    " image cannot be used: " + why;
            return false;
        }
        // A damaged image still goes into `drives` below; without a `damaged` list its damage is
        // just not told.
        if (!damage.empty() && damaged != nullptr) {
            DamagedImage d{letter, image, {}};
            const std::string drive = std::string(1, letter) + ":";
            for (const fat::Damage& found : damage) {
                // Paths on the image are in code page 932 and without a drive, so both are mended
                // here for a UTF-8 line. An empty path stands for damage to the volume as a whole.
                std::string line = found.path.empty()
                                       ? "the volume"
                                       : drive + "\\" + cp932_to_utf8_replacing(found.path);
                line += ": " + found.what;
                // The second file completes the sentence: first path, colon, what was found,
                // second path.
                if (!found.other.empty()) {
                    line += " " + drive + "\\" + cp932_to_utf8_replacing(found.other);
                }
                d.lines.push_back(std::move(line));
            }
            damaged->push_back(std::move(d));
        }
        drives[letter] = std::move(host);
    }
    return true;
}

std::vector<std::string> damage_report(const DamagedImage& damaged) {
    std::vector<std::string> out = damaged.lines;
    const std::string image = damaged.image.string();
    // Added after the damage lines in any case, so three damages make a report of four lines.
    out.push_back(
        std::string(damaged.letter == 'A' ? "the card's image " : "the main unit's image ") +
        image + " is damaged, so nothing on it is written" +
        (damaged.letter == 'A' ? " (the card is used as write-protected)" : "") +
        "; repair a copy of the image with fsck.fat first (cp " + image +
        " COPY && fsck.fat -a COPY) and use the copy");
    return out;
}

void clear_screens_folder(const fs::path& folder) {
    // Only the pictures a run saves go; whatever else is there stays.
    std::error_code ec;
    // The error_code forms keep this from throwing: a folder that is not there sets `ec`, and the
    // loop does not run.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The status of the entry itself, not of what it points to, so a symbolic link named
        // final.png stays. The error codes inside the loop are separate from `ec`, so one entry
        // that fails does not stop the rest.
        std::error_code kind;
        if (it->symlink_status(kind).type() == fs::file_type::regular &&
            is_screen_file(it->path().filename().string())) {
            std::error_code removed;
            fs::remove(it->path(), removed);
        }
    }
}

namespace {

// One run on a store at a time: the start of a run recovers what a dead
// one left, and must not take a live run's files for that. -1 with `error`
// when another run holds it.
int lock_store(const fs::path& store, std::string& error) {
    // The lock sits on the folder itself, so no lock file is left in the store. It lasts as long
    // as this descriptor is open, and the system drops it when the process dies.
    const int fd = ::open(store.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the store " + store.string() + ": " + std::strerror(errno);
        return -1;
    }
    // LOCK_NB answers at once instead of waiting for the other run to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may change errno.
        const int why = errno;
        ::close(fd);
        error = why == EWOULDBLOCK
                    ? "the store " + store.string() + " is in use by another run"
                    : "cannot lock the store " + store.string() + ": " + std::strerror(why);
        return -1;
    }
    return fd;
}

} // namespace

std::unique_ptr<Machine> Machine::open(const MachineOptions& options, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(options.store, ec)) {
        error = "no terminal store at " + options.store.string() +
                " (make one with: zorvelt store init DIR)";
        return nullptr;
    }
    // Taken before anything in the store is read; a run that is refused here has touched nothing.
    const int lock = lock_store(options.store, error);
    if (lock < 0) {
        return nullptr;
    }
    // Gives the lock back on the early returns below, until the machine takes it over.
    struct Held {
        int fd;
        ~Held() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } held{lock};
    SettingsResult loaded = load_settings(options.store / "terminal.conf");
    if (!loaded.settings) {
        error = "the store's settings cannot be used: " + loaded.error;
        return nullptr;
    }
    // Applied before the images are opened, so the check for a damaged card further down sees the
    // state this run really uses.
    if (options.card) {
        loaded.settings->card = *options.card;
    }
    dos::Drives images;
    std::vector<DamagedImage> damaged;
    if (!open_drive_images(options.store, *loaded.settings, images, error, &damaged)) {
        return nullptr;
    }
    for (const DamagedImage& d : damaged) {
        // A damaged card is a write-protected one, so the tool's own
        // messages for that case tell the user; a card that is not there
        // stays not there.
        if (d.letter == 'A' && loaded.settings->card != CardState::Absent) {
            loaded.settings->card = CardState::WriteProtected;
        }
        if (options.report != nullptr) {
            for (const std::string& line : damage_report(d)) {
                *options.report << "zorvelt: " << line << "\n";
            }
        }
    }
    // The constructor is private, so make_unique could not reach it.
    std::unique_ptr<Machine> machine(
        new Machine(options, *loaded.settings, std::move(images), false));
    // The lock changes owner: `held` is left with -1 and closes nothing, and the descriptor is
    // closed once, by the machine.
    machine->m_store_lock.fd = std::exchange(held.fd, -1);
    // Returning here destroys the machine, which takes the installed DOS and gate down again and
    // frees the lock.
    if (machine->m_transcript && !machine->m_transcript->ok()) {
        error = "cannot write the transcript " + options.transcript.string();
        return nullptr;
    }
    return machine;
}

std::unique_ptr<Machine> Machine::open_in_memory(const MachineOptions& options,
                                                 const Settings& settings, std::string& error) {
    dos::Drives drives = dos::memory_drives();
    // Picks the drive by the path's first character and puts what follows the second into `rest`,
    // with backslashes. The cast is unchecked: it relies on these drives being memory hosts.
    const auto host = [&drives](const std::string& path, std::string& rest) {
        rest = path.substr(2);
        std::replace(rest.begin(), rest.end(), '/', '\\');
        return static_cast<dos::MemoryHost*>(drives[path[0]].get());
    };
    std::string rest;
    for (const std::string& folder : store_folders()) {
        // `rest` is filled by the call on the left, which C++17 and later evaluate before the
        // arguments on the right.
        host(folder, rest)->make_folders(rest);
    }
    for (const StoreFile& file : store_files()) {
        host(file.path, rest)->put(rest, file.bytes);
    }
    Settings s = settings;
    if (options.card) {
        s.card = *options.card;
    }
    // No lock is taken for a machine in memory, so its store lock stays at -1.
    std::unique_ptr<Machine> machine(new Machine(options, s, std::move(drives), true));
    if (machine->m_transcript && !machine->m_transcript->ok()) {
        error = "cannot write the transcript " + options.transcript.string();
        return nullptr;
    }
    return machine;
}

// The order of construction matters: the log needs the transcript, the console rows report to the
// log, the DOS is given the program registry and the log, and the system is given the display, the
// DOS and the user.
Machine::Machine(const MachineOptions& options, Settings settings, dos::Drives drives, bool whole)
    : m_options(options), m_settings(std::move(settings)) {
    if (!m_options.transcript.empty()) {
        // A failure to make the folder is not looked at here; it shows as a transcript that is not
        // ok, which both ways of opening check.
        std::error_code ec;
        if (m_options.transcript.has_parent_path()) {
            fs::create_directories(m_options.transcript.parent_path(), ec);
        }
        m_transcript = std::make_unique<Transcript>(m_options.transcript);
    }
    m_log = std::make_unique<RunLog>(m_transcript.get());
    m_display = std::make_unique<Display>();
    m_console = std::make_unique<ConsoleRows>(
        [this](const std::string& row, bool done) {
            // Only finished rows become events; a row still being written would add one for every
            // character drawn.
            if (done) {
                m_log->record({"console", {{"text", row}}});
            }
            if (m_options.console) {
                m_options.console(row, done);
            }
        },
        m_options.console_partial_rows);
    m_display->set_text_observer(m_console.get());
    // Ends the row in progress, so that its text is logged ahead of the program's exit.
    m_log->on_program_exit([this] { m_console->finish(); });
    add_builtin_bitmaps(*m_display);
    register_command_interpreter(m_programs, m_log.get());
    register_archivers(m_programs);
    m_dos = whole ? std::make_unique<DosMachine>(std::move(drives), m_settings, &m_programs,
                                                 m_log.get())
                  : std::make_unique<DosMachine>(m_options.store, m_settings, &m_programs,
                                                 m_log.get(), std::move(drives));
    ScriptedUserOptions user_options;
    user_options.screens_dir = m_options.screens;
    user_options.report = m_options.report;
    user_options.planner = m_options.planner;
    m_user = std::make_unique<ScriptedUser>(m_options.answers, m_log.get(), user_options);
    m_system = std::make_unique<System>(*m_display, *m_dos, m_settings, m_log.get(), m_user.get());
    // The card's power follows the DOS's card, which the launcher may
    // change around writing the linkage file.
    // A run given up changes nothing more: what the tool or a program
    // would still write is refused until the run is over.
    m_system->on_give_up([this] { m_dos->refuse_writes(true); });
    // The card's state is asked of the DOS at each request; a copy taken now would miss later
    // changes.
    m_system->set_card_power(
        [this](std::uint16_t request) { return card_power_answer(m_dos->card_state(), request); });
    // The tool's window as it was when the tool handed back, before the
    // system closes it: the last picture of a run that never waited.
    if (!m_options.screens.empty()) {
        // Done before the run, or old pictures would mix with new ones: after a run that saved
        // five, one that saves two would leave the last three lying there.
        clear_screens_folder(m_options.screens);
        m_log->on_hand_back([this] { save_last_screen("handback.png"); });
    }
    install_video_bios(*m_dos);
    install_bios_clock(*m_dos, m_settings);
    // Installed only now that the parts are built, since calls from the tool can reach them from
    // here on.
    platform::install_dos(m_dos.get());
    platform::install_device_gate(m_system.get());
}

Machine::StoreLock::~StoreLock() {
    if (fd >= 0) {
        ::close(fd);
    }
}

Machine::~Machine() {
    // The gate is a plain pointer to a system about to be destroyed, so it is withdrawn first, and
    // only if it is still this machine's.
    if (platform::installed_device_gate() == m_system.get()) {
        platform::install_device_gate(nullptr);
    }
    platform::install_dos(nullptr);
    // The interpreter reports to the last log registered; leave it none.
    ProgramRegistry unused;
    register_command_interpreter(unused, nullptr);
}

void Machine::save_last_screen(const char* name) {
    // The screen as the user sees it now: what waits for a paint is painted.
    m_system->paint_pending();
    std::error_code ec;
    fs::create_directories(m_options.screens, ec);
    const fs::path file = m_options.screens / name;
    // The event is recorded only after a successful save, so it does not name a picture that was
    // not written. A folder that could not be made shows up here too.
    if (m_system->save_screen(file)) {
        m_log->record({"screen", {{"file", file.string()}}});
    }
}

EventLog& Machine::events() {
    return *m_log;
}

RunOutcome Machine::run_tool(ToolEntry entry, const std::vector<std::string>& arguments) {
    std::vector<std::string> args{std::string(kToolProgramPath)};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<const char*> argv;
    // These pointers lead into the strings of `args`, which must not change or grow until the tool
    // has returned.
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    // The closing null is not counted in argc: with two arguments argc is 3 and argv[3] is null.
    argv.push_back(nullptr);

    RunOutcome outcome;
    outcome.tool_status = entry(static_cast<int>(args.size()), argv.data());
    // Lifts the refusal that giving up set, now that the tool has returned.
    m_dos->refuse_writes(false);
    // The last row is told before "exit" is recorded, and waiting paints are done before the user
    // finishes with the screen.
    m_console->finish();
    m_system->paint_pending();
    m_user->finish(*m_system);
    m_log->record({"exit", {{"status", std::int64_t{outcome.tool_status}}}});
    outcome.answers_mismatched = m_user->mismatched();
    outcome.answers_left = m_user->steps_left();
    outcome.mismatch = m_user->mismatch();
    outcome.last_message = m_log->last_message();
    outcome.started_program = m_log->started_program();
    // Taken after "exit" is recorded, so that the list handed over includes it.
    outcome.events = m_log->take_events();
    return outcome;
}

} // namespace terminal
