#include "command_line.h"

#include "messages.h"
#include "plain_job_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>
#include <string_view>

#ifndef ZORVELT_VERSION
#define ZORVELT_VERSION "0"
#endif

namespace app {

namespace {

constexpr int kUsageStatus = 2;

CLI::App* add_command(CLI::App& parent, const char* name, const char* description) {
    CLI::App* command = parent.add_subcommand(name, description);
    command->fallthrough(); // the global options may also follow the command
    command->group(tr("Subcommands"));
    command->option_defaults()->group(tr("Options"));
    command->set_help_flag("-h,--help", tr("Print this help message and exit"));
    return command;
}

// The words of the help's own layout, in the user's language.
void label_help(CLI::App& cli) {
    cli.option_defaults()->group(tr("Options"));
    const auto formatter = cli.get_formatter();
    formatter->label("Usage", tr("Usage"));
    formatter->label("OPTIONS", tr("OPTIONS"));
    formatter->label("SUBCOMMAND", tr("SUBCOMMAND"));
    formatter->label("SUBCOMMANDS", tr("SUBCOMMANDS"));
    formatter->label("Positionals", tr("Positionals"));
    formatter->label("REQUIRED", tr("REQUIRED"));
    formatter->label("Excludes", tr("Excludes"));
    formatter->label("Needs", tr("Needs"));
}

// What the command line got wrong, as the parser says it (in English) or
// in the user's language where the parser's words are known.
std::string usage_error_text(const std::string& what) {
    struct Known {
        std::regex english;
        const char* message;
    };
    static const Known known[] = {
        {std::regex("(.+) is required"), N_("{} is required")},
        {std::regex("The following argument was not expected: (.+)"),
         N_("The following argument was not expected: {}")},
        {std::regex("The following arguments were not expected: (.+)"),
         N_("The following arguments were not expected: {}")},
        {std::regex("(.+) excludes (.+)"), N_("{} excludes {}")},
        {std::regex("(.+) requires (.+)"), N_("{} requires {}")},
        {std::regex("(.+): (.+) not in \\{(.+)\\}"), N_("{}: {} not in {{}}")},
        {std::regex("(.+): Value (.+) not in range (.+) to (.+)"),
         N_("{}: Value {} not in range {} to {}")},
        {std::regex("Requires at least 1 subcommands"), N_("A command is required")},
    };
    std::smatch m;
    for (const Known& k : known) {
        if (std::regex_match(what, m, k.english)) {
            std::vector<std::string> parts(m.begin() + 1, m.end());
            std::vector<std::string_view> views(parts.begin(), parts.end());
            switch (views.size()) {
            case 0:
                return tr(k.message);
            case 1:
                return fill(tr(k.message), {views[0]});
            case 2:
                return fill(tr(k.message), {views[0], views[1]});
            case 3:
                return fill(tr(k.message), {views[0], views[1], views[2]});
            default:
                return fill(tr(k.message), {views[0], views[1], views[2], views[3]});
            }
        }
    }
    return what;
}

// The options that take a value, at any level.
bool takes_value(std::string_view option) {
    static constexpr std::string_view kWithValue[] = {
        "--store",     "--card",       "--answers",    "--scale",
        "--screens",   "--transcript", "--folder",     "--linkage",
        "--compress",  "--decompress", "--card-image", "--card-image-size",
        "--to",        "--name",       "--title",      "--main-unit-size",
        "--card-size", "--lzh-method"};
    for (std::string_view o : kWithValue) {
        if (option == o) {
            return true;
        }
    }
    return false;
}

// The first word that names no command where a command is expected, as
// "frobnicate" or "store frobnicate"; empty when there is none.
std::string unknown_command(int argc, const char* const* argv) {
    static constexpr std::string_view kCommands[] = {"compress", "decompress", "register", "demo",
                                                     "config",   "store",      "archive"};
    static constexpr std::string_view kStoreCommands[] = {"init", "sync", "list", "repair"};
    static constexpr std::string_view kArchiveCommands[] = {"list", "test"};
    bool in_store = false;
    bool in_archive = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.starts_with("-")) {
            if (takes_value(word) && i + 1 < argc) {
                ++i;
            }
            continue;
        }
        const auto known = [word](const auto& names) {
            return std::find(std::begin(names), std::end(names), word) != std::end(names);
        };
        if (in_store) {
            return known(kStoreCommands) ? std::string() : "store " + std::string(word);
        }
        if (in_archive) {
            return known(kArchiveCommands) ? std::string() : "archive " + std::string(word);
        }
        if (!known(kCommands)) {
            return std::string(word);
        }
        if (word != "store" && word != "archive") {
            return {};
        }
        in_store = word == "store";
        in_archive = word == "archive";
    }
    return {};
}

// The first option no command knows, as "--bogus"; empty when there is none.
std::string unknown_option(int argc, const char* const* argv) {
    static constexpr std::string_view kFlags[] = {"--interactive", "--quiet",   "--help",     "-h",
                                                  "--version",     "--on-card", "--overwrite"};
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        if (word == "--") {
            break;
        }
        if (!word.starts_with("-")) {
            continue;
        }
        if (const std::size_t equals = word.find('='); equals != std::string_view::npos) {
            word = word.substr(0, equals);
        }
        if (takes_value(word)) {
            ++i;
            continue;
        }
        if (std::find(std::begin(kFlags), std::end(kFlags), word) == std::end(kFlags)) {
            return std::string(word);
        }
    }
    return {};
}

// "4M", "2048K" or a count of bytes; nullopt for anything else.
std::optional<std::uint64_t> parse_size(std::string_view text) {
    std::uint64_t unit = 1;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) {
        unit = 1024;
        text.remove_suffix(1);
    } else if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) {
        unit = 1024 * 1024;
        text.remove_suffix(1);
    }
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t n = 0;
    for (const char c : text) {
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n * unit;
}

} // namespace

ParseOutcome parse_command_line(int argc, const char* const* argv) {
    if (std::optional<Request> plain = read_plain_job_line(argc, argv)) {
        ParseOutcome outcome;
        outcome.request = std::move(plain);
        return outcome;
    }
    return parse_command_line_in_full(argc, argv);
}

ParseOutcome parse_command_line_in_full(int argc, const char* const* argv) {
    Request r;
    std::string card;
    std::string archive;

    CLI::App cli{tr("The compress/decompress tool of the mail terminal, run on our terminal "
                    "over a store folder."),
                 "zorvelt"};
    label_help(cli);
    cli.set_help_flag("-h,--help", tr("Print this help message and exit"));
    cli.set_version_flag("--version", "zorvelt " ZORVELT_VERSION,
                         tr("Display program version information and exit"));
    cli.add_option("--store", r.store,
                   tr("the terminal's store folder (default: $XDG_DATA_HOME/zorvelt, made on "
                      "first use)"));
    cli.add_option("--card", card, tr("state of the memory card for this run"))
        ->check(CLI::IsMember({"ok", "absent", "write-protected", "low-battery"}));
    CLI::Option* answers =
        cli.add_option("--answers", r.answers, tr("answers file of the scripted user"));
    cli.add_flag("--interactive", r.interactive,
                 tr("be the user yourself, in a desktop window (pen = mouse, keyboard)"))
        ->excludes(answers);
    cli.add_option("--scale", r.scale, tr("pixels of the desktop window per screen pixel"))
        ->check(CLI::Range(1, 8));
    cli.add_option("--screens", r.screens, tr("folder for a PNG each time the tool waits"));
    cli.add_option("--transcript", r.transcript, tr("JSON-lines transcript of the run"));
    cli.add_flag("--quiet", r.quiet,
                 tr("print only what the run made and the errors, not the archiver's rows"));
    cli.require_subcommand(1);
    cli.footer(tr(
        "Common jobs, no answers file needed:\n"
        "  zorvelt compress --folder 'D:\\DATA\\MAIL' NOTE.TXT REPORT.UST --to 'D:\\DATA\\MAIL' "
        "--name notes\n"
        "  zorvelt decompress --folder 'D:\\DATA\\MAIL' NOTES.LZH --to 'D:\\DATA\\受信BOX'\n"
        "  (--title TITLE, --overwrite to replace an archive of that name; A:\\DATA\\... is the "
        "card)\n"
        "Anything else: --answers FILE (a scripted user) or --interactive.\n"
        "\n"
        "Exit status:\n"
        "  0  the job was done (archive made and registered, files extracted and registered,\n"
        "     the tool menu registered, kept or removed), whatever messages came before\n"
        "  1  the terminal could not run the tool (no store, unreadable settings, a full drive)\n"
        "  2  usage (also names that are no DOS names, or no user for a run that needs one)\n"
        "  3  the answers did not fit what the tool showed; nothing more was written\n"
        "  4  the user cancelled (a dialog cancelled, Escape, the window closed), also after a\n"
        "     message; nothing was registered\n"
        "  5  the job failed: a message ended it, the archiver failed, the store refused the\n"
        "     archive, or --to would not do what it needed (replace without --overwrite, ...)\n"
        "On 4 and 5 stderr says what happened, the last message shown (in English beside the\n"
        "device's text) and what the archiver printed.\nSee zorvelt(1) for the dialogs' "
        "controls and every message."));

    CLI::App* compress =
        add_command(cli, "compress",
                    tr("compress the selected documents (--to FOLDER --name NAME: no answers)"));
    compress
        ->add_option("--folder", r.folder, tr("DOS folder of the documents, e.g. D:\\DATA\\MAIL"))
        ->required();
    compress->add_option("--linkage", r.linkage,
                         tr("DOS path of the linkage file (where nothing is yet)"));
    compress->add_option("FILE", r.files, tr("DOS names of the documents"))->required();
    CLI::Option* compress_to = compress->add_option(
        "--to", r.to,
        tr("the folder the archive goes to, e.g. D:\\DATA\\MAIL (no answers needed)"));
    compress->add_option("--name", r.name, tr("the archive's name, 1-8 characters (with --to)"))
        ->needs(compress_to);
    compress
        ->add_option("--title", r.title,
                     tr("the archive's document title (with --to; default: the first "
                        "document's title)"))
        ->needs(compress_to);
    compress
        ->add_flag("--overwrite", r.overwrite,
                   tr("replace an archive of that name (with --to; without it an existing "
                      "archive is never replaced)"))
        ->needs(compress_to);

    CLI::App* decompress =
        add_command(cli, "decompress", tr("decompress one archive (--to FOLDER: no answers)"));
    decompress
        ->add_option("--folder", r.folder, tr("DOS folder of the archive, e.g. D:\\DATA\\MAIL"))
        ->required();
    decompress->add_option("--linkage", r.linkage,
                           tr("DOS path of the linkage file (where nothing is yet)"));
    decompress->add_option("ARCHIVE", archive, tr("DOS name of the archive"))->required();
    decompress->add_option(
        "--to", r.to, tr("the folder the files go to, e.g. D:\\DATA\\MAIL (no answers needed)"));

    CLI::App* reg =
        add_command(cli, "register", tr("start without a job (tool-menu registration)"));
    CLI::App* demo = add_command(cli, "demo", tr("the main job on a fresh sample store"));

    CLI::App* config =
        add_command(cli, "config",
                    tr("print the tool table the tool reads, or set the archivers in ZORVELT.INI"));
    config->add_flag("--on-card", r.on_card,
                     tr("write the memory card's copy, A:\\DATA\\ZORVELT\\ZORVELT.INI"));
    config->add_option("--compress", r.set_compress, tr("the compress archiver"))
        ->check(CLI::IsMember({"LHA", "PKZIP", "UUEX"}, CLI::ignore_case));
    config->add_option("--decompress", r.set_decompress, tr("the decompress archiver"))
        ->check(CLI::IsMember({"LHA", "PKUNZIP", "UUDX"}, CLI::ignore_case));
    config
        ->add_option("--lzh-method", r.set_lzh_method,
                     tr("how LHA.EXE codes members: lh5 (the default, which every LZH reader "
                        "knows), lh6 or lh7 (larger dictionaries, smaller archives)"))
        ->check(CLI::IsMember({"lh5", "lh6", "lh7"}, CLI::ignore_case));

    CLI::App* store = add_command(cli, "store", tr("make, synchronise or list a store"));
    store->require_subcommand(1);
    CLI::App* init = add_command(*store, "init", tr("make a fresh terminal store in DIR"));
    init->add_option("DIR", r.init_dir, tr("a new or empty folder"))->required();
    init->add_option("--main-unit-size", r.main_unit_size,
                     tr("capacity of the main unit D: in bytes, K, M or G (default 8M), or host: "
                        "the free space of the host's file system"));
    init->add_option("--card-size", r.card_size, tr("capacity of the memory card A: (default 4M)"));
    std::string card_image_size;
    CLI::Option* card_image = init->add_option(
        "--card-image", r.card_image,
        tr("the card is this FAT12/FAT16 image file (an existing one is used as it is)"));
    init->add_option("--card-image-size", card_image_size,
                     tr("make a new card image of this size (bytes, or with K or M), formatted as "
                        "such a card"))
        ->needs(card_image)
        ->check([](const std::string& text) {
            return parse_size(text) ? std::string() : tr("expected a size such as 4M or 2048K");
        });
    CLI::App* sync =
        add_command(*store, "sync", tr("register the files of FOLDER that have no record"));
    sync->add_option("FOLDER", r.folder, tr("DOS folder, e.g. D:\\DATA\\MAIL"))->required();
    CLI::App* list = add_command(
        *store, "list", tr("list the documents of FOLDER, or without one the store's folders"));
    list->add_option("FOLDER", r.folder, tr("DOS folder, e.g. D:\\DATA\\MAIL"));
    CLI::App* repair = add_command(*store, "repair",
                                   tr("keep a list of FOLDER that cannot be read under a name of "
                                      "its own and rebuild it"));
    repair->add_option("FOLDER", r.folder, tr("DOS folder, e.g. D:\\DATA\\MAIL"))->required();

    CLI::App* archive_cmd = add_command(
        cli, "archive", tr("show what an archive of the store holds, without extracting"));
    archive_cmd->require_subcommand(1);
    std::string archive_name;
    CLI::App* archive_list = add_command(*archive_cmd, "list",
                                         tr("each member with size, packed size, method, time, "
                                            "name and what a decompress would do"));
    CLI::App* archive_test =
        add_command(*archive_cmd, "test", tr("as list, and check every member's data (CRC)"));
    for (CLI::App* c : {archive_list, archive_test}) {
        c->add_option("FOLDER", r.folder, tr("DOS folder of the archive, e.g. D:\\DATA\\MAIL"))
            ->required();
        c->add_option("ARCHIVE", archive_name,
                      tr("DOS name of the archive (LZH, ZIP or uuencoded)"))
            ->required();
        c->add_option("--to", r.to,
                      tr("the folder a decompress would extract into (default: FOLDER)"));
    }

    ParseOutcome outcome;
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = cli.exit(e, out, err);
        outcome.status = code == 0 ? 0 : kUsageStatus;
        outcome.output_is_error = code != 0;
        outcome.output = out.str();
        // A word that is no command is named rather than asked for again.
        if (const std::string unknown = unknown_command(argc, argv);
            code != 0 && !unknown.empty()) {
            outcome.output = fill(tr("zorvelt: unknown command \"{}\"\nRun with --help for the "
                                     "commands.\n"),
                                  {unknown});
        } else if (const std::string option = unknown_option(argc, argv);
                   code != 0 && !option.empty()) {
            outcome.output = fill(tr("zorvelt: unknown option \"{}\"\nRun with --help for the "
                                     "options.\n"),
                                  {option});
        } else if (code != 0) {
            outcome.output = "zorvelt: " + usage_error_text(e.what()) + "\n" +
                             tr("Run with --help for more information.") + "\n";
        }
        return outcome;
    }

    if (!card.empty()) {
        r.card = terminal::parse_card_state(card);
    }
    if (compress->parsed()) {
        r.command = Command::Compress;
    } else if (decompress->parsed()) {
        r.command = Command::Decompress;
        r.files = {archive};
    } else if (reg->parsed()) {
        r.command = Command::Register;
    } else if (demo->parsed()) {
        r.command = Command::Demo;
    } else if (config->parsed()) {
        r.command = Command::Config;
        std::transform(r.set_compress.begin(), r.set_compress.end(), r.set_compress.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::transform(r.set_decompress.begin(), r.set_decompress.end(), r.set_decompress.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::transform(r.set_lzh_method.begin(), r.set_lzh_method.end(), r.set_lzh_method.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    } else if (init->parsed()) {
        r.command = Command::StoreInit;
        if (!card_image_size.empty()) {
            r.card_image_bytes = *parse_size(card_image_size);
        }
    } else if (sync->parsed()) {
        r.command = Command::StoreSync;
    } else if (list->parsed()) {
        r.command = Command::StoreList;
    } else if (repair->parsed()) {
        r.command = Command::StoreRepair;
    } else if (archive_list->parsed() || archive_test->parsed()) {
        r.command = archive_list->parsed() ? Command::ArchiveList : Command::ArchiveTest;
        r.files = {archive_name};
    }
    outcome.request = r;
    return outcome;
}

} // namespace app
