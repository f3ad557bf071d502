/*
 * Undoes or clears away what a run that died left in the store, and keeps the note that lets the
 * next start find that run's linkage file. recover_store drives the Recovery class: first the
 * noted linkage file, then the tool-menu file, then each documents folder of a drive, where an
 * intent record tells whether to put an old archive back or remove a new one before leftover work
 * files are swept. The steps go by which files exist, so a recovery that is itself cut short can
 * be started again. Paths stay in Shift-JIS and are converted only for the messages.
 */
#include "recovery.h"

#include "docstore/intents.h"
#include "docstore/store.h"
#include "dos_files.h"
#include "dos_names.h"
#include "messages.h"
#include "store_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace app {

namespace {

namespace err = platform::dos_error;
constexpr std::size_t kDeepest = 16; // folders below a documents folder looked into

constexpr const char* kToolMenu = "D:\\SYS\\FIL_TOOL.SYS";
constexpr const char* kNewToolMenu = "D:\\SYS\\FIL_TOOL.$$N";
constexpr const char* kOldToolMenu = "D:\\SYS\\FIL_TOOL.$$O";

class Recovery {
public:
    Recovery(platform::Dos& dos, std::ostream& err) : m_dos(dos), m_err(err) {}

    // Intent records are looked for only in the folders directly under DATA, whereas the sweep
    // also goes into the folders below. The intent comes first because the sweep deletes by name
    // alone, without asking whether a record still refers to the file.
    void drive(char letter) {
        const std::string data = std::string(1, letter) + ":\\DATA";
        for (const std::string& folder : subfolders(data)) {
            const std::string path = data + "\\" + folder;
            // The folder's files are listed for the sweep anyway: an intent
            // record that is not among them needs no try to open it.
            std::vector<std::string> files = entries(path, false);
            if (std::find(files.begin(), files.end(), docstore::kIntentName) != files.end()) {
                intent(path);
                files = entries(path, false); // carrying it out changed the folder
            }
            sweep(path, files, 0);
        }
        // The tool's batch and work files on this drive.
        for (const char* name : {"ZORVLTBT.BAT", "ZORVLTTP.$$$"}) {
            remove_file(data + "\\ZORVELT\\" + name, tr("a work file of an interrupted run"));
        }
    }

    // A drive that cannot be written now (a write-protected or damaged
    // card): what a dead run left half done there waits for a start that
    // can write it. Say so, so that the set-aside archive is not missed.
    void pending(char letter) {
        const std::string data = std::string(1, letter) + ":\\DATA";
        for (const std::string& folder : subfolders(data)) {
            const std::string path = data + "\\" + folder;
            if (exists(path + "\\" + docstore::kIntentName)) {
                m_err << fill(tr("zorvelt: {} holds a change an interrupted run left unfinished; "
                                 "it is finished at the first start with the card writable\n"),
                              {shown(path)});
            }
        }
    }

    void tool_menu() {
        // The rename must come before the removals, since the last of them deletes whatever still
        // has the old copy's name. When both files exist, the menu file is in place and the old
        // copy is a mere leftover.
        if (!exists(kToolMenu) && exists(kOldToolMenu)) {
            // It waited there while its new version was to take its name.
            if (m_dos.rename(kOldToolMenu, kToolMenu) == err::kNone) {
                say(fill(tr("put back {} as it was before an interrupted change"),
                         {shown(kToolMenu)}));
            }
        }
        remove_file(kNewToolMenu, tr("a work copy of the tool-menu file"));
        remove_file(kOldToolMenu, tr("a work copy of the tool-menu file"));
    }

    // The note at kLinkageIntentPath holds the path of the linkage file. The note goes last: if
    // this start is interrupted in between, the next one still knows which file to remove.
    void linkage_file() {
        remove_file(kLinkageIntentWorkPath, tr("a work file of an interrupted run"));
        const std::optional<std::string> path = read_dos_file(m_dos, kLinkageIntentPath, 256);
        if (!path) {
            return;
        }
        // The path is passed on with c_str, which ends at the first NUL, so one with a NUL inside
        // could name another file; such a note is dropped unused.
        if (!path->empty() && path->find('\0') == std::string::npos) {
            remove_file(*path, tr("the linkage file of an interrupted run"));
        }
        m_dos.remove(kLinkageIntentPath);
    }

    std::size_t count() const { return m_count; }

private:
    // Each call counts as one thing recovered. Intent records and the linkage note are deleted
    // without it and do not count.
    void say(const std::string& what) {
        m_err << fill(tr("zorvelt: recovered: {}\n"), {what});
        ++m_count;
    }
    static std::string shown(const std::string& sjis_path) { return sjis_to_utf8(sjis_path); }

    // Folders do not count as existing, so remove_file leaves alone one that bears a work file's
    // name.
    bool exists(const std::string& path) {
        std::uint8_t attributes = 0;
        return m_dos.get_attributes(path.c_str(), attributes) == err::kNone &&
               (attributes & platform::attribute::kDirectory) == 0;
    }

    void remove_file(const std::string& path, const std::string& what) {
        if (!exists(path)) {
            return;
        }
        // DOS refuses to delete a read-only file, so the attributes are cleared first. If the
        // removal fails all the same, nothing is said or counted.
        m_dos.set_attributes(path.c_str(), platform::attribute::kNormal);
        if (m_dos.remove(path.c_str()) == err::kNone) {
            say(fill(tr("removed {}, {}"), {shown(path), what}));
        }
    }

    // Names of the entries of `folder` with these attribute bits.
    std::vector<std::string> entries(const std::string& folder, bool folders) {
        std::vector<std::string> names;
        platform::FindData found;
        const std::string pattern = folder + "\\*.*";
        // In a DOS search these bits add to the plain files instead of replacing them, so a search
        // for folders returns files too; the is_folder test below separates them. The names are
        // gathered before anything is deleted, so callers do not change a folder in mid-search.
        const std::uint8_t wanted = platform::attribute::kHidden | platform::attribute::kSystem |
                                    (folders ? platform::attribute::kDirectory : 0);
        for (std::uint16_t e = m_dos.find_first(pattern.c_str(), wanted, found); e == err::kNone;
             e = m_dos.find_next(found)) {
            const std::string name(found.name, strnlen(found.name, sizeof found.name));
            const bool is_folder = (found.attributes & platform::attribute::kDirectory) != 0;
            if (name != "." && name != ".." && is_folder == folders) {
                names.push_back(name);
            }
        }
        return names;
    }
    std::vector<std::string> subfolders(const std::string& folder) { return entries(folder, true); }

    static bool is_work_name(const std::string& name) {
        // "^WZVnnnn.$$$" of the archivers, "^WZVJOB.TMP" of an intent record
        // not yet renamed.
        if (name == docstore::kIntentWorkName) {
            return true;
        }
        // Four characters, four digits and four more make 12: ^WZV0012.$$$ fits, ^WZV12.$$$ does
        // not. The length test comes first because the digit test reads positions 4 to 7.
        return name.size() == 12 && name.starts_with("^WZV") && name.ends_with(".$$$") &&
               std::all_of(name.begin() + 4, name.begin() + 8,
                           [](char c) { return c >= '0' && c <= '9'; });
    }

    void sweep(const std::string& folder, std::size_t depth) {
        sweep(folder, entries(folder, false), depth);
    }
    void sweep(const std::string& folder, const std::vector<std::string>& files,
               std::size_t depth) {
        for (const std::string& name : files) {
            if (is_work_name(name)) {
                remove_file(folder + "\\" + name, tr("a temporary file of an interrupted run"));
            }
        }
        // The documents folder is depth 0, so folders down to depth 16 are swept and deeper ones
        // are left alone.
        if (depth < kDeepest) {
            for (const std::string& inner : subfolders(folder)) {
                sweep(folder + "\\" + inner, depth + 1);
            }
        }
    }

    bool has_record(const std::string& folder, const std::string& name) {
        const std::vector<std::string> names = record_names(m_dos, folder);
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    void intent(const std::string& folder) {
        const std::string path = folder + "\\" + docstore::kIntentName;
        const std::optional<std::string> bytes = read_dos_file(m_dos, path, 4096);
        if (!bytes) {
            return;
        }
        docstore::Intent intent;
        // A record that cannot be decoded changes no archive and is simply deleted below.
        if (docstore::decode_intent(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                    static_cast<std::uint32_t>(bytes->size()), intent)) {
            const std::string archive = folder + "\\" + intent.name;
            // A kind other than overwrite is treated as a new archive: one with a document record
            // was registered and stays, one without is removed.
            if (intent.kind == docstore::intent_kind::kOverwrite) {
                put_back(folder, archive, folder + "\\" + intent.aside, intent);
            } else if (exists(archive) && !has_record(folder, intent.name)) {
                remove_file(archive, tr("an archive an interrupted run had not registered"));
            }
        }
        // Last, so that an interruption before this point leaves the record and the next start
        // repeats the work.
        m_dos.remove(path.c_str());
    }

    // The old file still waits: the new one never replaced it for good.
    // Its record first, then the file, so that a second interruption finds
    // the same state or one step further.
    void put_back(const std::string& folder, const std::string& archive, const std::string& aside,
                  const docstore::Intent& intent) {
        if (!exists(aside)) {
            return; // not set aside yet, or the job had finished
        }
        if (intent.had_record != 0) {
            docstore::restore_document_record(folder.c_str(), intent.record);
        }
        // The new archive has to make way, because a DOS rename does not replace an existing file.
        if (exists(archive)) {
            m_dos.set_attributes(archive.c_str(), platform::attribute::kNormal);
            m_dos.remove(archive.c_str());
        }
        if (m_dos.rename(aside.c_str(), archive.c_str()) == err::kNone) {
            say(fill(tr("put back {} as it was before an interrupted overwrite"),
                     {shown(archive)}));
        }
    }

    platform::Dos& m_dos;
    std::ostream& m_err;
    std::size_t m_count = 0;
};

} // namespace

// The store state is reset before and after, so that it is not carried from the recovery into the
// run that follows. Drive D is always handled; the card in A is handled when it is Ok, merely
// reported on when write-protected and left alone in any other state.
std::size_t recover_store(terminal::Machine& machine, std::ostream& err) {
    docstore::reset_store_state();
    docstore::init_store();
    Recovery recovery(machine.dos(), err);
    recovery.linkage_file();
    recovery.tool_menu();
    recovery.drive('D');
    if (machine.dos().card_state() == terminal::CardState::Ok) {
        recovery.drive('A');
    } else if (machine.dos().card_state() == terminal::CardState::WriteProtected) {
        recovery.pending('A');
    }
    docstore::reset_store_state();
    return recovery.count();
}

bool note_linkage_file(terminal::Machine& machine, const std::string& sjis_path) {
    // Whole or not there: a path cut short could name another file.
    if (!write_dos_file(machine, kLinkageIntentWorkPath, sjis_path, tr("the linkage note"))
             .empty()) {
        return false;
    }
    platform::Dos& dos = machine.dos();
    // The rename needs a free name, so an older note goes first; the result is ignored because
    // there may be none. If the rename fails, the work file is removed as well.
    dos.remove(kLinkageIntentPath);
    if (dos.rename(kLinkageIntentWorkPath, kLinkageIntentPath) != err::kNone) {
        dos.remove(kLinkageIntentWorkPath);
        return false;
    }
    return true;
}

// With the note gone, a later recovery finds no path here and so deletes no linkage file.
void forget_linkage_file(terminal::Machine& machine) {
    machine.dos().remove(kLinkageIntentPath);
}

} // namespace app
