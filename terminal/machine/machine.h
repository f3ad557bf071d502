#pragma once
// The whole terminal booted on one store folder: its settings, screen, DOS
// with the built-in programs (a drive may be an image the settings name), BIOS, window system and
// the scripted user with the run's transcript. While a Machine exists it is the installed device
// gate and DOS; `run_tool` starts the tool in it as a caller would. The tool's entry comes from
// outside: the terminal never links the tool.

#include "display/display.h"
#include "dos/dos_machine.h"
#include "machine/console_rows.h"
#include "programs/program.h"
#include "settings/events.h"
#include "settings/settings.h"
#include "system/system.h"
#include "user/answers.h"
#include "user/scripted_user.h"
#include "user/transcript.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace terminal {

using ToolEntry = int (*)(int argc, const char* const* argv);

struct MachineOptions {
    std::filesystem::path store;
    std::optional<CardState> card;    // overrides terminal.conf for this run
    std::vector<AnswerStep> answers;  // the scripted user's steps
    StepPlanner planner;              // the steps after those, for what is on screen
    std::filesystem::path screens;    // empty: no screens
    std::filesystem::path transcript; // empty: no transcript
    // Where a mismatch of the answers and damage on a drive's image are told.
    std::ostream* report = nullptr;
    // Told each console row of the tool's window in UTF-8 as it changes
    // (`done` false) and when it is done; null: nobody.
    std::function<void(const std::string& row, bool done)> console;
    // False: `console` hears only rows that are done. A row is told for
    // every character drawn into it, which costs a caller that prints only
    // finished lines for nothing.
    bool console_partial_rows = true;
};

// What one run of the tool did, for the launcher's closing lines.
struct RunOutcome {
    int tool_status = 0; // the tool's exit status (the quit message's wParam)
    bool answers_mismatched = false;
    std::string mismatch;         // UTF-8: what was expected and what was on screen
    std::size_t answers_left = 0; // steps the run did not come to
    std::string last_message;     // UTF-8 text of the last message box, empty when none
    std::string started_program;  // UTF-8 path of the program the tool started at its end
    std::vector<Event> events;    // everything the terminal reported during the run, in order
};

// Removes the pictures an earlier run saved in a screens folder (screen-NNN,
// final, handback and mismatch PNGs), and nothing else.
void clear_screens_folder(const std::filesystem::path& folder);

// Where the image of drive `letter` is (relative names are in the store),
// empty when the drive is its folder.
std::filesystem::path drive_image_path(const std::filesystem::path& store, const Settings& settings,
                                       char letter);
// Damage found on a drive's image when it was opened: the drive's letter
// and a line for each thing found ("A:\\DATA\\DOC.TXT: its cluster chain
// is shorter than its size", in UTF-8).
struct DamagedImage {
    char letter = 0;
    std::filesystem::path image;
    std::vector<std::string> lines;
};

// Opens the images terminal.conf names for A and D, each exclusively;
// false with `error` saying which and why (in use by another run, no
// FAT12/FAT16 volume). A damaged image opens read-only and is added to
// `damaged` when given.
bool open_drive_images(const std::filesystem::path& store, const Settings& settings,
                       dos::Drives& drives, std::string& error,
                       std::vector<DamagedImage>* damaged = nullptr);
// The lines that tell of a damaged image: each damage, then what it means
// for the run and how to mend it.
std::vector<std::string> damage_report(const DamagedImage& damaged);

class Machine {
public:
    // Boots the terminal on `options.store`; null with `error` set when the
    // store or its settings cannot be used.
    static std::unique_ptr<Machine> open(const MachineOptions& options, std::string& error);
    // Boots the terminal with the settings given and every drive in memory,
    // holding what a fresh store holds; `options.store` is not read.
    static std::unique_ptr<Machine> open_in_memory(const MachineOptions& options,
                                                   const Settings& settings, std::string& error);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Runs the tool: argv[0] is its program path, then `arguments` (the
    // linkage file's path, when there is one), all Shift-JIS.
    RunOutcome run_tool(ToolEntry entry, const std::vector<std::string>& arguments);

    const Settings& settings() const { return m_settings; }
    DosMachine& dos() { return *m_dos; }
    System& system() { return *m_system; }
    Display& display() { return *m_display; }
    // The user the answers drive (the system's user unless one was set).
    ScriptedUser& scripted_user() { return *m_user; }
    EventLog& events();

private:
    class RunLog;
    // `drives` are every drive (in memory) when `whole`, else the store's
    // drives that are images.
    Machine(const MachineOptions& options, Settings settings, dos::Drives drives, bool whole);
    void save_last_screen(const char* name);

    // The store folder, held exclusively while the machine lives; declared
    // first, so it goes last.
    struct StoreLock {
        int fd = -1;
        StoreLock() = default;
        StoreLock(const StoreLock&) = delete;
        StoreLock& operator=(const StoreLock&) = delete;
        ~StoreLock();
    } m_store_lock;
    MachineOptions m_options;
    Settings m_settings;
    std::unique_ptr<Transcript> m_transcript;
    std::unique_ptr<RunLog> m_log;
    std::unique_ptr<Display> m_display;
    std::unique_ptr<ConsoleRows> m_console;
    ProgramRegistry m_programs;
    std::unique_ptr<DosMachine> m_dos;
    std::unique_ptr<ScriptedUser> m_user;
    std::unique_ptr<System> m_system;
};

} // namespace terminal
