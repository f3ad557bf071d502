/*
 * Shows or changes the tool's settings table on the opened terminal. run_config opens the machine
 * and lets recover_store work on the store first, then either goes to write_table, when the
 * request sets an archiver or the LZH method, or prints what find_tool_table returns. write_table
 * reads the present file, passes its bytes through edit, writes the result under a temporary name
 * and renames it into place. It then looks the table up again, so the printout comes from a new
 * lookup and not from the bytes just written.
 */
#include "config_command.h"

#include "card_in_hand.h"
#include "dos_files.h"
#include "dos_names.h"
#include "launcher.h"
#include "messages.h"
#include "platform/dos.h"
#include "recovery.h"
#include "tool_table_file.h"

#include <cstdint>
#include <memory>

namespace app {

namespace {

// Columns of UTF-8 text on a terminal: a character beyond U+07FF (kana,
// kanji, full-width forms) takes two, as its Shift-JIS bytes do.
std::size_t columns(std::string_view utf8) {
    std::size_t n = 0;
    // Continuation bytes (10xxxxxx) are skipped, so a character counts once, at its first byte. A
    // first byte from 0xE0 up opens a sequence of three or more bytes and adds 2: "圧縮" with its
    // two quotes gives 1 + 2 + 2 + 1 = 6.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if ((b & 0xC0U) != 0x80U) {
            n += b >= 0xE0U ? 2 : 1;
        }
    }
    return n;
}

std::string quoted_value(const char* sjis) {
    return sjis[0] == '\0' ? tr("none") : "\"" + sjis_to_utf8(sjis) + "\"";
}

void print_table(const ToolTableFile& t, std::ostream& out) {
    if (t.path.empty()) {
        out << tr("no ZORVELT.INI on the card or the main unit: the tool uses its defaults\n");
    } else {
        out << fill(t.path[0] == 'A' ? tr("the tool reads {} (the memory card's copy)\n")
                                     : tr("the tool reads {} (the main unit's copy)\n"),
                    {t.path});
    }
    // Two views of the same table: `from_file` tells whether a value was set in the file,
    // `effective` is the value shown.
    const config::ToolTable& f = t.from_file;
    const config::ToolTable& e = t.effective;
    const bool command = e.freeze_command[0] != '\0' || e.melt_command[0] != '\0';
    struct Value {
        const char* key;
        const char* value;
        const char* in_file;
        const char* fallback;
        const char* what;
    };
    // Named strings and not temporaries, because `values` keeps their c_str() pointers until the
    // loop below is done.
    const std::string compress_title = utf8_to_sjis("圧縮");
    const std::string decompress_title = utf8_to_sjis("解凍");
    const Value values[] = {
        {"[COMMAND] FREEZE=", e.freeze_command, f.freeze_command, "",
         N_("a command run in place of the compress job")},
        {"[COMMAND] MELT=", e.melt_command, f.melt_command, "",
         N_("a command run in place of the decompress job")},
        {"[TITLE] FREEZE=", e.freeze_title, f.freeze_title, compress_title.c_str(),
         N_("the compress entry of the e-mail tool menu")},
        {"[TITLE] MELT=", e.melt_title, f.melt_title, decompress_title.c_str(),
         N_("the decompress entry of the e-mail tool menu")},
        {"[EXENAME] FREEZE=", e.freeze_exe, f.freeze_exe, "LHA.EXE",
         N_("the compress program: LHA.EXE, PKZIP.EXE or UUEX.EXE")},
        {"[EXENAME] MELT=", e.melt_exe, f.melt_exe, "LHA.EXE",
         N_("the decompress program: LHA.EXE, PKUNZIP.EXE or UUDX.EXE")},
        {"[OPTIONS] FREEZE=", e.freeze_options, f.freeze_options, "-a1r2x1",
         N_("extra options of the compress command line")},
        {"[EXT]", e.archive_ext, f.archive_ext, "",
         N_("extension of a new archive; none: LZH, ZIP or UEX by program")},
    };
    for (const Value& v : values) {
        std::string line = "  " + std::string(v.key);
        // The longest keys, such as "[COMMAND] FREEZE=", take 17 characters, 19 with the indent,
        // so one space is left before the value. A key of more than 18 characters would be cut off
        // here: widen the column when adding one.
        line.resize(20, ' ');
        // Shift-JIS bytes are screen columns: the values line up in UTF-8 too.
        const std::string shown =
            v.value[0] == '\0' ? tr("none") : sjis_to_utf8("\"" + std::string(v.value) + "\"");
        // Pads the value to 14 columns; one that is 14 or wider still gets one space, so it never
        // runs into the note. The quoted "圧縮" has 6 columns and gets 8 spaces.
        line += shown + std::string(columns(shown) < 14 ? 14 - columns(shown) : 1, ' ');
        // The order of the tests matters: a value from the file wins, then a default that a
        // configured command suppresses. With MELT set under [COMMAND] and no [EXENAME] FREEZE,
        // the value is empty and the fallback is "LHA.EXE", so "not set" is printed. An unset
        // [EXT] has no fallback to lose and is reported as the default even then.
        if (v.in_file[0] != '\0') {
            line += fill(tr("set in the file, default {}"), {quoted_value(v.fallback)});
        } else if (v.value[0] == '\0' && v.fallback[0] != '\0' && command) {
            line += tr("not set: no defaults with a command");
        } else {
            line += tr("the default");
        }
        out << line << "; " << tr(v.what) << "\n";
    }
    if (command) {
        out << tr("a command is configured under [COMMAND]: the tool fills in no defaults\n");
    }
}

// What the tool keeps of the compress options.
constexpr std::size_t kMaxFreezeOptions = 50;

// Sets the archivers (and LHA.EXE's method) in the bytes of a copy;
// `changes` tells what was set, `error` what could not be.
std::string edit(std::string bytes, const Request& r, std::string& changes, std::string& error) {
    // The three settings are independent, and each works on the bytes the one before it left. The
    // request holds the bare program name: "PKZIP" becomes "PKZIP.EXE". Every entry in `changes`
    // starts with a space, which the final message relies on.
    if (!r.set_compress.empty()) {
        bytes = set_archiver_line(bytes, true, r.set_compress + ".EXE");
        changes += " [EXENAME] FREEZE=\"" + r.set_compress + ".EXE\"";
    }
    if (!r.set_decompress.empty()) {
        bytes = set_archiver_line(bytes, false, r.set_decompress + ".EXE");
        changes += " [EXENAME] MELT=\"" + r.set_decompress + ".EXE\"";
    }
    if (!r.set_lzh_method.empty()) {
        // The method switch is merged into the options already in the file, so the user's other
        // switches go into the new line too. The limit applies to the merged text: 50 characters
        // pass, 51 are refused.
        const std::string options = with_lzh_method(freeze_options_of(bytes), r.set_lzh_method);
        if (options.size() > kMaxFreezeOptions) {
            error = fill(tr("the compress options with the method switch would be over {} "
                            "characters: \"{}\""),
                         {std::to_string(kMaxFreezeOptions), options});
            // `bytes` and `changes` may already hold the archiver edits here, so the caller has to
            // test `error` before it uses either.
            return bytes;
        }
        bytes = set_options_line(bytes, options);
        changes += " [OPTIONS] FREEZE=\"" + options + "\"";
    }
    return bytes;
}

// Makes each folder of `path` that is missing (DOS path of a file).
void make_folders(platform::Dos& dos, const std::string& path) {
    // The search starts at 3 to pass over the root's backslash. For D:\X\Y\F it makes D:\X, then
    // D:\X\Y, and leaves F alone because no backslash follows it. Results are ignored: a folder
    // that exists already is the normal case, and a missing one shows up when the file is created.
    for (std::size_t at = path.find('\\', 3); at != std::string::npos;
         at = path.find('\\', at + 1)) {
        dos.make_directory(path.substr(0, at).c_str());
    }
}

int write_table(terminal::Machine& machine, const Request& r, std::ostream& out,
                std::ostream& err) {
    const std::string path = r.on_card ? kCardToolTable : kMainUnitToolTable;
    if (r.on_card && machine.dos().card_state() == terminal::CardState::Absent) {
        err << tr("zorvelt: config --on-card: this terminal has no memory card\n");
        return kStatusNoTerminal;
    }
    std::string changes;
    std::string error;
    {
        // The inner block sets the lifetime of `card`: it spans the read, the write and the
        // rename, and ends before the table is looked up again. A file that cannot be opened
        // counts as empty, so the first setting creates the table.
        CardInHand card(machine.dos());
        const std::string bytes =
            edit(read_dos_file(machine.dos(), path).value_or(""), r, changes, error);
        if (!error.empty()) {
            err << "zorvelt: config: " << error << "\n";
            return kStatusUsage;
        }
        make_folders(machine.dos(), path);
        // Through a new file beside it: a failed write leaves the old copy.
        const std::string fresh = path.substr(0, path.rfind('\\')) + "\\ZORVELT.$$$";
        error = write_dos_file(machine, fresh, bytes, tr("the tool table"));
        if (error.empty()) {
            // DOS does not rename onto an existing name, so the old file has to go first. The
            // result is not checked because there may be no old file; if one stays, the rename
            // reports it.
            machine.dos().remove(path.c_str());
            if (machine.dos().rename(fresh.c_str(), path.c_str()) != 0) {
                error = fill(tr("cannot put the new tool table in place as {}"), {path});
            }
        }
    }
    if (!error.empty()) {
        err << "zorvelt: " << error << "\n";
        return kStatusNoTerminal;
    }
    out << fill(tr("set in {}:{}\n"), {path, changes});
    const ToolTableFile now = find_tool_table(machine);
    // Setting one copy does not make it the one in use: when the other copy is found first, the
    // user is told that the new values have no effect yet.
    if (now.path != path) {
        err << fill(tr("zorvelt: note: the tool reads {} first, not {}\n"), {now.path, path});
    }
    print_table(now, out);
    return kStatusDone;
}

} // namespace

int run_config(const Request& r, const std::filesystem::path& store, std::ostream& out,
               std::ostream& err) {
    terminal::MachineOptions options;
    options.store = store;
    options.card = r.card;
    std::string error;
    const std::unique_ptr<terminal::Machine> machine = terminal::Machine::open(options, error);
    if (!machine) {
        err << "zorvelt: " << error << "\n";
        return kStatusNoTerminal;
    }
    recover_store(*machine, err);
    // One setting is enough to choose the writing path; without any, the command changes nothing
    // in the table.
    if (!r.set_compress.empty() || !r.set_decompress.empty() || !r.set_lzh_method.empty()) {
        return write_table(*machine, r, out, err);
    }
    const ToolTableFile table = find_tool_table(*machine);
    if (!table.error.empty()) {
        err << "zorvelt: " << table.error << "\n";
        return kStatusNoTerminal;
    }
    print_table(table, out);
    return kStatusDone;
}

} // namespace app
