/*
 * Lists or tests one archive of the store by running the terminal's own DOS program for it and
 * passing on what that program prints. The names are checked first, then a machine is opened over
 * the store, the archive's first bytes choose the program and its command tail, and dos.exec runs
 * it. Meanwhile the handler of interrupt 10h is swapped for one that gathers characters through a
 * file-wide pointer, so two runs must not overlap. The program's exit code then decides the
 * status.
 */
#include "archive_command.h"

#include "archive_format.h"
#include "dos_files.h"
#include "dos_names.h"
#include "launcher.h"
#include "machine/machine.h"
#include "messages.h"
#include "platform/registers.h"

#include <memory>

namespace app {

namespace fs = std::filesystem;

namespace {

// What the program prints through the video BIOS while it runs.
std::string* g_printed = nullptr;

// The handler gets nothing but the registers, so it reaches the buffer through g_printed. Calls
// other than AH=0Eh are dropped without effect.
void collect_teletype(platform::Registers& regs) {
    if (regs.ah() == 0x0E && g_printed != nullptr) {
        g_printed->push_back(static_cast<char>(regs.al()));
    }
}

// The program's rows in UTF-8, one a line; a row rewritten after a lone CR
// is printed as it ended.
void print_rows(const std::string& printed, std::ostream& out) {
    std::string row;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        const char c = printed[i];
        // "10%" CR "20%" CR LF prints only "20%": no LF follows the first CR, so the row is
        // cleared. A CR as the very last byte clears it too.
        if (c == '\r' && (i + 1 >= printed.size() || printed[i + 1] != '\n')) {
            row.clear();
        } else if (c == '\n') {
            out << sjis_to_utf8(row) << "\n";
            row.clear();
        } else if (c != '\r') {
            row.push_back(c);
        }
    }
    if (!row.empty()) {
        out << sjis_to_utf8(row) << "\n";
    }
}

} // namespace

int run_archive_command(const Request& r, const fs::path& store, std::ostream& out,
                        std::ostream& err) {
    const DosName folder = check_store_folder(r.folder);
    const DosName to = check_store_folder(r.to.empty() ? r.folder : r.to);
    const DosName archive = check_dos_name(r.files.empty() ? "" : r.files.front());
    for (const DosName* name : {&folder, &to, &archive}) {
        if (!name->sjis) {
            err << "zorvelt: " << name->error << "\n";
            return kStatusUsage;
        }
    }
    terminal::MachineOptions options;
    options.store = store;
    options.card = r.card;
    std::string error;
    const std::unique_ptr<terminal::Machine> machine = terminal::Machine::open(options, error);
    if (!machine) {
        err << "zorvelt: " << error << "\n";
        return kStatusNoTerminal;
    }
    platform::Dos& dos = machine->dos();
    const std::string path = *folder.sjis + "\\" + *archive.sjis;
    const std::optional<std::string> head = read_dos_file(dos, path, kFormatSniffBytes);
    if (!head) {
        err << fill(tr("zorvelt: there is no document {} in {}\n"), {r.files.front(), r.folder});
        return kStatusNoTerminal;
    }
    std::uint8_t attributes = 0;
    // A DOS error and a plain file of that name are told alike, since only an entry with the
    // directory bit is a folder.
    if (dos.get_attributes(to.sjis->c_str(), attributes) != 0 ||
        (attributes & platform::attribute::kDirectory) == 0) {
        err << fill(tr("zorvelt: there is no folder {} in the store\n"),
                    {r.to.empty() ? r.folder : r.to});
        return kStatusNoTerminal;
    }
    const bool test = r.command == Command::ArchiveTest;
    const std::string destination = *to.sjis + "\\";
    std::string program;
    std::string tail;
    switch (archive_format_of(*head)) {
    case ArchiveFormat::Lzh:
        program = "LHA.EXE";
        // With path D:\DATA\MAIL\NOTES.LZH and its own folder as destination, a list gets " l
        // D:\DATA\MAIL\NOTES.LZH D:\DATA\MAIL\". UUDX below wants the folder first and without the
        // final backslash.
        tail = std::string(test ? " t " : " l ") + path + " " + destination;
        break;
    case ArchiveFormat::Zip:
        // With the options a decompress passes: folders kept, newer files only.
        program = "PKUNZIP.EXE";
        tail = std::string(test ? " -t -dn " : " -v -dn ") + path + " " + destination;
        break;
    case ArchiveFormat::Uuencoded:
        program = "UUDX.EXE";
        tail = std::string(test ? " -T " : " -V ") + *to.sjis + " " + path;
        break;
    case ArchiveFormat::Unknown:
        err << fill(tr("zorvelt: {} is no LZH, ZIP or uuencoded archive\n"), {r.files.front()});
        return kStatusFailed;
    }
    std::string printed;
    g_printed = &printed;
    const platform::InterruptHandler video = dos.get_vector(0x10);
    dos.set_vector(0x10, &collect_teletype);
    std::uint16_t code = 0;
    const std::string exe = "D:\\DATA\\ZORVELT\\" + program;
    const std::uint16_t started = dos.exec(exe.c_str(), tail.c_str(), code);
    // The old handler goes back before the pointer to the local string is cleared.
    dos.set_vector(0x10, video);
    g_printed = nullptr;
    print_rows(printed, out);
    // This is the DOS error of the launch; code is the program's own exit code. The rows are
    // already out, so they are seen in both failures.
    if (started != 0) {
        err << fill(tr("zorvelt: the terminal cannot run {} (DOS error {})\n"),
                    {sjis_to_utf8(exe), std::to_string(started)});
        return kStatusNoTerminal;
    }
    if (code != 0) {
        err << fill(test ? tr("zorvelt: {} found faults in {} (exit code {})\n")
                         : tr("zorvelt: {} could not read {} (exit code {})\n"),
                    {program, r.files.front(), std::to_string(code)});
        return kStatusFailed;
    }
    return kStatusDone;
}

} // namespace app
