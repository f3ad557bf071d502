/*
 * Turns one parsed request into a call of the store, archive, config or tool-running code and
 * hands back the exit status. run_request picks the case; the helpers above it settle what the
 * case needs: which store folder to work on, which answers play the user and, for the demo, a
 * store of its own. A helper that cannot give its result returns an empty optional, which
 * run_request turns into a status without printing more. Where a case checks its arguments here,
 * it does so before it looks for the store, because looking for the store can create one.
 */
#include "launcher.h"

#include "archive_command.h"
#include "config_command.h"
#include "dos_names.h"
#include "machine/store_layout.h"
#include "messages.h"
#include "store_commands.h"
#include "store_init.h"
#include "tool_run.h"
#include "user/answers.h"

#include <cstdlib>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

namespace {

// The demo's user: until the jobs are built in, look at the tool's window
// and leave it.
// The demo's user: compress two sample documents into MAIL as NOTES.LZH
// under the title 十二月の資料, read the archiver's output, confirm the result.
constexpr std::string_view kDemoAnswers = "dialog \"圧縮解凍先指定\"\n"
                                          "select 0xA90 \"[MAIL]\"\n"
                                          "click 1\n"
                                          "dialog \"ﾌｧｲﾙ名指定\"\n"
                                          "type 0xE76 \"十二月の資料\"\n"
                                          "type 0xE77 \"notes\"\n"
                                          "click 1\n"
                                          "key enter\n"
                                          "dialog \"終了ﾒｯｾｰｼﾞ\"\n"
                                          "click 1\n";

// The store a run works on: --store, or the per-user one made on first use.
std::optional<fs::path> resolve_store(const Request& r, std::ostream& err) {
    // A folder given with --store is returned even if it holds no store yet; only the default one
    // is created on demand.
    if (!r.store.empty()) {
        remove_dead_store_init(r.store, err);
        return fs::path(r.store);
    }
    const fs::path store = default_store_folder();
    if (store.empty()) {
        err << tr("zorvelt: neither XDG_DATA_HOME nor HOME is set; give --store DIR\n");
        return std::nullopt;
    }
    remove_dead_store_init(store, err);
    std::error_code ec;
    // terminal.conf is the sign that the store was made. With the ec form a failed look-up throws
    // nothing and counts as absent, so the folder is then initialised.
    if (!fs::exists(store / "terminal.conf", ec)) {
        // A note, not a result: it stays out of what the command prints.
        if (init_store_folder(store, err, err) != kStatusDone) {
            return std::nullopt;
        }
    }
    return store;
}

std::optional<std::vector<terminal::AnswerStep>>
load_answers(const Request& r, std::string_view fallback, std::ostream& err) {
    terminal::AnswersResult answers =
        r.answers.empty() ? terminal::parse_answers(fallback) : terminal::load_answers(r.answers);
    if (!answers.ok()) {
        err << "zorvelt: " << (r.answers.empty() ? tr("the demo's answers") : r.answers) << ": "
            << answers.error << "\n";
        return std::nullopt;
    }
    return answers.steps;
}

// The demo's store: --store when it is fresh, else a new temporary folder.
std::optional<fs::path> demo_store(const Request& r, std::ostream& out, std::ostream& err) {
    fs::path store;
    if (!r.store.empty()) {
        store = r.store;
    } else {
        // mkdtemp writes the chosen name over the six X's, so pattern has to be a writable string
        // and holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "zorvelt-demo-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            err << tr("zorvelt: cannot make a temporary folder for the demo's store\n");
            return std::nullopt;
        }
        store = pattern;
    }
    if (init_store_folder(store, out, err) != kStatusDone) {
        return std::nullopt;
    }
    return store;
}

// The default stands for register: only the job cases of run_request call this, with compress,
// decompress or register.
const char* command_word(Command command) {
    switch (command) {
    case Command::Compress:
        return "compress";
    case Command::Decompress:
        return "decompress";
    default:
        return "register";
    }
}

} // namespace

fs::path default_store_folder() {
    // A variable set to an empty string counts as unset. With XDG_DATA_HOME=/data the result is
    // /data/zorvelt whatever HOME says; with only HOME=/home/me it is
    // /home/me/.local/share/zorvelt.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        return fs::path(data) / "zorvelt";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share" / "zorvelt";
    }
    return {};
}

int run_request(const Request& r, const Launch& launch, std::ostream& out, std::ostream& err) {
    switch (r.command) {
    case Command::StoreInit:
        // This case works on init_dir and bypasses resolve_store, which could make the default
        // store as a side effect.
        return init_store_folder(r.init_dir, out, err, {r.main_unit_size, r.card_size},
                                 CardMedium{r.card_image, r.card_image_bytes});
    case Command::StoreSync:
    case Command::StoreList:
    case Command::StoreRepair: {
        // Only list works without a folder, and then lists the folders themselves; sync and repair
        // go on to the name check even with an empty one.
        if (r.command == Command::StoreList && r.folder.empty()) {
            const auto store = resolve_store(r, err);
            return store ? list_store_folders(*store, r.card, out, err) : kStatusNoTerminal;
        }
        // The converted name only serves the check; the calls below get r.folder as it stands in
        // the request.
        if (const DosName folder = check_store_folder(r.folder); !folder.sjis) {
            err << "zorvelt: " << folder.error << "\n";
            return kStatusUsage;
        }
        const auto store = resolve_store(r, err);
        if (!store) {
            return kStatusNoTerminal;
        }
        if (r.command == Command::StoreRepair) {
            return repair_store_folder(*store, r.folder, r.card, out, err);
        }
        return r.command == Command::StoreSync
                   ? sync_store_folder(*store, r.folder, r.card, out, err)
                   : list_store_folder(*store, r.folder, r.card, out, err);
    }
    case Command::ArchiveList:
    case Command::ArchiveTest: {
        const auto store = resolve_store(r, err);
        return store ? run_archive_command(r, *store, out, err) : kStatusNoTerminal;
    }
    case Command::Config: {
        // Without --on-card a request with no setting at all passes on to run_config; with it, the
        // request is refused before a store is touched.
        if (r.on_card && r.set_compress.empty() && r.set_decompress.empty() &&
            r.set_lzh_method.empty()) {
            err << tr("zorvelt: config --on-card: give --compress, --decompress or --lzh-method to "
                      "set\n");
            return kStatusUsage;
        }
        const auto store = resolve_store(r, err);
        if (!store) {
            return kStatusNoTerminal;
        }
        return run_config(r, *store, out, err);
    }
    case Command::Compress:
    case Command::Decompress:
    case Command::Register: {
        std::optional<Job> job;
        if (r.command != Command::Register) {
            job = check_job(r, err);
            if (!job) {
                return kStatusUsage;
            }
        }
        // The tool waits for its user at every dialog: without one the run
        // could only stop at the first, after the tool had begun to write.
        if (!r.to.empty() && (!r.answers.empty() || r.interactive)) {
            err << fill(tr("zorvelt: {} --to makes the choices itself: give either --to or "
                           "--answers/--interactive\n"),
                        {command_word(r.command)});
            return kStatusUsage;
        }
        // After both tests one way is left: --to alone, or --answers, --interactive or both of
        // these without --to.
        if (r.answers.empty() && !r.interactive && r.to.empty()) {
            err << fill(tr("zorvelt: {} needs a user: give --to FOLDER (the job on the command "
                           "line), --answers FILE (the steps of a scripted user) or --interactive "
                           "(you, in a desktop window)\n"),
                        {command_word(r.command)});
            return kStatusUsage;
        }
        // Read before resolve_store, so that a bad answers file ends the run without a store being
        // made.
        const auto answers = load_answers(r, {}, err);
        if (!answers) {
            return kStatusUsage;
        }
        const auto store = resolve_store(r, err);
        if (!store) {
            return kStatusNoTerminal;
        }
        return run_tool(r, *store, job, *answers, launch, out, err);
    }
    case Command::Demo: {
        const auto answers = load_answers(r, kDemoAnswers, err);
        if (!answers) {
            return kStatusUsage;
        }
        const auto store = demo_store(r, out, err);
        if (!store) {
            return kStatusUsage;
        }
        // The copy keeps the caller's other options and replaces just the command, the folder and
        // the files, so check_job and run_tool see an ordinary compress job.
        Request demo = r;
        demo.command = Command::Compress;
        demo.folder = "D:\\DATA\\MAIL";
        demo.files = {"NOTE.TXT", "REPORT.UST"};
        const std::optional<Job> job = check_job(demo, err);
        return run_tool(demo, *store, job, *answers, launch, out, err);
    }
    }
    // Each case above returns, so this is reached only by a command value that has no case.
    return kStatusUsage;
}

} // namespace app
