/*
 * Turns the argument list into a Request, or into the text and status to end with. A Parser
 * registers the command names with CLI11 and leaves most of their options to makers, which run
 * when the parser enters the command. Options write straight into one shared Request or into a few
 * helper strings, and after a good parse request() copies that Request, sets the command and
 * converts the helper strings. When a parse fails, all remaining makers run first, so that the
 * message can tell an unknown word from a misplaced one.
 */
#include "command_line.h"

#include "messages.h"
#include "sizes.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>
#include <string_view>
#include <vector>

#ifndef ZORVELT_VERSION
// It must be a quoted string, also when the build defines it, because the version flag joins it to
// "zorvelt " as adjacent literals.
#define ZORVELT_VERSION "0"
#endif

namespace app {

namespace {

// CLI11 has a different exit code for each kind of error; parse() turns every nonzero one into
// this.
constexpr int kUsageStatus = 2;

// The words of the help's groups, looked up once a parse.
struct Groups {
    std::string commands = tr("Subcommands");
    std::string options = tr("Options");
};

// A command under `parent`. It takes over the parent's help flag, its words
// already in the user's language: this runs before every job, and each word
// looked up or option made again costs the start.
CLI::App* add_command(CLI::App& parent, const char* name, const char* description,
                      const Groups& groups) {
    CLI::App* command = parent.add_subcommand(name, description);
    command->fallthrough(); // the global options may also follow the command
    command->group(groups.commands);
    // The defaults reach only options added after this call, so it has to stand before the
    // command's maker runs.
    command->option_defaults()->group(groups.options);
    // add_subcommand has already made the help flag from the parent's, before the defaults above
    // were set, so its group is given by hand. It is null when the parent has no help flag.
    if (CLI::Option* help = command->get_help_ptr(); help != nullptr) {
        help->group(groups.options);
    }
    return command;
}

// The words of the help's own layout, in the user's language.
void label_help(CLI::App& cli) {
    // This covers only options made later, which is why the constructor calls label_help before it
    // adds any.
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
    // A local static, so the expressions are compiled at the first usage error and a good parse
    // never pays for them. Each message needs as many places to fill as its expression has groups.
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
        // The whole text must match and the first hit wins. "FILE is required" gives the single
        // part "FILE"; "--scale: Value 9 not in range 1 to 8" gives the four parts "--scale", "9",
        // "1" and "8".
        if (std::regex_match(what, m, k.english)) {
            // Element 0 is the whole match and is skipped. The views below point into these
            // strings, so parts has to live until fill returns.
            std::vector<std::string> parts(m.begin() + 1, m.end());
            std::vector<std::string_view> views(parts.begin(), parts.end());
            // fill is called with a braced list, whose length is fixed where it is written, hence
            // one case for each number of groups. The default stands for four, the largest number
            // in the table.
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
    // Wording the table does not know is passed on unchanged, in the parser's English.
    return what;
}

// Whether any command knows the option ("--store", "-h").
bool known_option(const CLI::App& app, const std::string& name) {
    if (app.get_option_no_throw(name) != nullptr) {
        return true;
    }
    // The empty filter asks for all commands, met or not, while get_subcommands() without an
    // argument gives only those the parser met. Options not made yet cannot be found here, so
    // make_all has to run before this search.
    const std::vector<const CLI::App*> commands = app.get_subcommands({});
    return std::any_of(commands.begin(), commands.end(),
                       [&](const CLI::App* command) { return known_option(*command, name); });
}

// The word the parser could not place, named for the user: a word where a
// command is expected, as "frobnicate" or "store frobnicate", or an option
// no command knows, as "--bogus". Empty when the parser's own words say it
// better (a known option at the wrong place, a word too many).
std::string unplaced_word(const CLI::App& cli) {
    // Only the first word left over is reported, even when there are several.
    const std::vector<std::string> rest = cli.remaining();
    if (rest.empty()) {
        return {};
    }
    std::string word = rest.front();
    if (word.starts_with("-")) {
        // "--bogus=3" is looked up as "--bogus"; without a '=' find gives npos and the whole word
        // stays.
        word = word.substr(0, word.find('='));
        return known_option(cli, word)
                   ? std::string()
                   : fill(tr("zorvelt: unknown option \"{}\"\nRun with --help for the options.\n"),
                          {word});
    }
    // The commands the parser went into, down to the one still wanting a
    // command of its own.
    std::string path;
    const CLI::App* at = &cli;
    // For "store frobnicate" the walk goes from the root to store and stops there, with "store "
    // as the path. For an unknown first word it makes no step and the path stays empty.
    for (std::vector<CLI::App*> in = at->get_subcommands(); !in.empty();
         in = at->get_subcommands()) {
        at = in.front();
        path += at->get_name() + " ";
    }
    // A command that wants no further command, such as compress, has met a word too many rather
    // than an unknown command, so the parser's own message is used.
    if (at->get_require_subcommand_min() == 0) {
        return {};
    }
    return fill(tr("zorvelt: unknown command \"{}\"\nRun with --help for the commands.\n"),
                {path + word});
}

// A check of an option's size, by the one rule every size follows.
CLI::Validator size_check(HostSize host) {
    // CLI11 takes an empty string as accepted and any other text as the error. The parsed number
    // is dropped here: the option keeps its text, and whoever needs bytes parses it again.
    return CLI::Validator(
        [host](const std::string& text) {
            std::string error;
            return parse_size(text, host, error) ? std::string() : error;
        },
        "");
}

// Each command's options and commands are made only when the parser meets
// the command: making them all costs more than the rest of a short job's
// start. A parse that fails makes the rest, so that a misplaced option is
// still named.
class CommandOptions {
public:
    void add(CLI::App* command, std::function<void()> make) {
        // The callback keeps an index, not a pointer or reference, because a later push_back may
        // move the whole list.
        const std::size_t index = m_makers.size();
        m_makers.push_back({std::move(make), false});
        // CLI11 calls this on entering the command, before it reads the command's own words, so
        // the options exist in time. The callback holds this object's address, so the object must
        // stay where it is.
        command->preparse_callback([this, index](std::size_t) { make_once(index); });
    }
    void make_all() {
        // The size is read anew on each pass because makers append to the list. If no command was
        // met it starts with 5 entries (compress, decompress, config, store, archive); store
        // appends 4 and archive 2, so the loop ends after 11.
        for (std::size_t i = 0; i < m_makers.size(); ++i) {
            make_once(i);
        }
    }

private:
    struct Maker {
        std::function<void()> make;
        bool made;
    };
    // A maker may add makers of its own (a command's commands), so it is
    // taken out of the list before it runs.
    void make_once(std::size_t index) {
        // The flag keeps a command from getting its options twice, which CLI11 would refuse as
        // duplicates: make_all also passes over commands the parser has already entered.
        if (!m_makers[index].made) {
            m_makers[index].made = true;
            const std::function<void()> make = std::move(m_makers[index].make);
            // Nothing may refer to m_makers[index] across this call, since the maker can grow the
            // list and so move its entries.
            make();
        }
    }
    std::vector<Maker> m_makers;
};

// Whether the parser met the command; one it never made it did not.
bool parsed(const CLI::App* command) {
    return command != nullptr && command->parsed();
}

// The parser and what it fills in, one command at a time.
class Parser {
public:
    Parser();
    // The options hold the addresses of this object's members and the makers hold this, so a copy
    // would still fill in the first object.
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    ParseOutcome parse(int argc, const char* const* argv);

private:
    CLI::App* command(CLI::App& parent, const char* name, const char* description) {
        return add_command(parent, name, description, m_groups);
    }
    void add_global_options();
    void add_job_commands();
    void add_config_command();
    void add_store_commands();
    void add_archive_commands();
    // The request the parsed words make.
    Request request();

    CLI::App m_cli{tr("The compress/decompress tool of the mail terminal, run on our terminal "
                      "over a store folder."),
                   "zorvelt"};
    // Member order matters: m_groups has to be ready before the constructor's body adds the first
    // command.
    const Groups m_groups;
    CommandOptions m_options;
    // Most options write here directly. Commands share fields such as folder and to, which works
    // because a parse accepts just one command at each level.
    Request m_request;
    // These four strings hold words that request() still has to convert: the card's state, the
    // archive names that become a one-entry file list, and the image size that becomes bytes.
    std::string m_card;
    std::string m_archive;
    std::string m_archive_name;
    std::string m_card_image_size;
    // The constructor sets the pointers from here to m_config. Those from m_init on are set by the
    // makers of store and archive, and stay null when neither has run.
    CLI::App* m_compress = nullptr;
    CLI::App* m_decompress = nullptr;
    CLI::App* m_register = nullptr;
    CLI::App* m_demo = nullptr;
    CLI::App* m_config = nullptr;
    CLI::App* m_init = nullptr;
    CLI::App* m_sync = nullptr;
    CLI::App* m_list = nullptr;
    CLI::App* m_repair = nullptr;
    CLI::App* m_archive_list = nullptr;
    CLI::App* m_archive_test = nullptr;
};

Parser::Parser() {
    // The order counts: first the default group, then the global options with the help flag, and
    // only then the commands, which copy that flag when they are made.
    label_help(m_cli);
    add_global_options();
    add_job_commands();
    add_config_command();
    add_store_commands();
    add_archive_commands();
}

void Parser::add_global_options() {
    m_cli.set_help_flag("-h,--help", tr("Print this help message and exit"));
    m_cli.set_version_flag("--version", "zorvelt " ZORVELT_VERSION,
                           tr("Display program version information and exit"));
    m_cli.add_option("--store", m_request.store,
                     tr("the terminal's store folder (default: $XDG_DATA_HOME/zorvelt, made on "
                        "first use)"));
    // The check lets only these four words through, so parse_card_state in request() gets no
    // others. Without the option m_card stays empty and the request's card stays unset.
    m_cli.add_option("--card", m_card, tr("state of the memory card for this run"))
        ->check(CLI::IsMember({"ok", "absent", "write-protected", "low-battery"}));
    CLI::Option* answers =
        m_cli.add_option("--answers", m_request.answers, tr("answers file of the scripted user"));
    m_cli
        .add_flag("--interactive", m_request.interactive,
                  tr("be the user yourself, in a desktop window (pen = mouse, keyboard)"))
        ->excludes(answers);
    m_cli
        .add_option("--scale", m_request.scale, tr("pixels of the desktop window per screen pixel"))
        ->check(CLI::Range(1, 8));
    m_cli.add_option("--screens", m_request.screens,
                     tr("folder for a PNG each time the tool waits"));
    m_cli.add_option("--transcript", m_request.transcript, tr("JSON-lines transcript of the run"));
    m_cli.add_flag("--quiet", m_request.quiet,
                   tr("print only what the run made and the errors, not the archiver's rows"));
    // CLI11 reads this as exactly one, not at least one. unplaced_word also relies on the minimum
    // set here to recognise an unknown command.
    m_cli.require_subcommand(1);
    m_cli.footer(tr(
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
}

void Parser::add_job_commands() {
    m_compress =
        command(m_cli, "compress",
                tr("compress the selected documents (--to FOLDER --name NAME: no answers)"));
    // Name and description are registered at once, so that the parser knows the word and the main
    // help lists it; the options wait for the maker.
    m_options.add(m_compress, [this] {
        m_compress
            ->add_option("--folder", m_request.folder,
                         tr("DOS folder of the documents, e.g. D:\\DATA\\MAIL"))
            ->required();
        m_compress->add_option("--linkage", m_request.linkage,
                               tr("DOS path of the linkage file (where nothing is yet)"));
        m_compress->add_option("FILE", m_request.files, tr("DOS names of the documents"))
            ->required();
        // The pointer is kept so that --name, --title and --overwrite can depend on this option;
        // any of them without --to is a usage error.
        CLI::Option* compress_to = m_compress->add_option(
            "--to", m_request.to,
            tr("the folder the archive goes to, e.g. D:\\DATA\\MAIL (no answers needed)"));
        m_compress
            ->add_option("--name", m_request.name,
                         tr("the archive's name, 1-8 characters (with --to)"))
            ->needs(compress_to);
        m_compress
            ->add_option("--title", m_request.title,
                         tr("the archive's document title (with --to; default: the first "
                            "document's title)"))
            ->needs(compress_to);
        m_compress
            ->add_flag("--overwrite", m_request.overwrite,
                       tr("replace an archive of that name (with --to; without it an existing "
                          "archive is never replaced)"))
            ->needs(compress_to);
    });

    m_decompress =
        command(m_cli, "decompress", tr("decompress one archive (--to FOLDER: no answers)"));
    m_options.add(m_decompress, [this] {
        m_decompress
            ->add_option("--folder", m_request.folder,
                         tr("DOS folder of the archive, e.g. D:\\DATA\\MAIL"))
            ->required();
        m_decompress->add_option("--linkage", m_request.linkage,
                                 tr("DOS path of the linkage file (where nothing is yet)"));
        // A single string, so a second archive name is refused. request() puts it into files,
        // where compress has its list of documents.
        m_decompress->add_option("ARCHIVE", m_archive, tr("DOS name of the archive"))->required();
        m_decompress->add_option(
            "--to", m_request.to,
            tr("the folder the files go to, e.g. D:\\DATA\\MAIL (no answers needed)"));
    });

    // register and demo have no options of their own, so they need no maker.
    m_register = command(m_cli, "register", tr("start without a job (tool-menu registration)"));
    m_demo = command(m_cli, "demo", tr("the main job on a fresh sample store"));
}

void Parser::add_config_command() {
    m_config =
        command(m_cli, "config",
                tr("print the tool table the tool reads, or set the archivers in ZORVELT.INI"));
    m_options.add(m_config, [this] {
        m_config->add_flag("--on-card", m_request.on_card,
                           tr("write the memory card's copy, A:\\DATA\\ZORVELT\\ZORVELT.INI"));
        // "lha" is accepted as well; request() makes sure that the result is "LHA". The two lists
        // differ because packing and unpacking programs are different ones, except for LHA.
        m_config->add_option("--compress", m_request.set_compress, tr("the compress archiver"))
            ->check(CLI::IsMember({"LHA", "PKZIP", "UUEX"}, CLI::ignore_case));
        m_config
            ->add_option("--decompress", m_request.set_decompress, tr("the decompress archiver"))
            ->check(CLI::IsMember({"LHA", "PKUNZIP", "UUDX"}, CLI::ignore_case));
        m_config
            ->add_option("--lzh-method", m_request.set_lzh_method,
                         tr("how LHA.EXE codes members: lh5 (the default, which every LZH reader "
                            "knows), lh6 or lh7 (larger dictionaries, smaller archives)"))
            ->check(CLI::IsMember({"lh5", "lh6", "lh7"}, CLI::ignore_case));
    });
}

void Parser::add_store_commands() {
    CLI::App* store = command(m_cli, "store", tr("make, synchronise or list a store"));
    // "store" alone is thus a usage error, and unplaced_word can name "store frobnicate" as an
    // unknown command.
    store->require_subcommand(1);
    m_options.add(store, [this, store] {
        // This runs as the parser enters store, before it looks at the next word, so "init" is
        // already a known command by then.
        m_init = command(*store, "init", tr("make a fresh terminal store in DIR"));
        // Added while store's maker is still running, so init's options in turn wait until the
        // parser meets init.
        m_options.add(m_init, [this] {
            m_init->add_option("DIR", m_request.init_dir, tr("a new or empty folder"))->required();
            m_init
                ->add_option(
                    "--main-unit-size", m_request.main_unit_size,
                    tr("capacity of the main unit D: in bytes, K, M or G (default 8M), or host: "
                       "the free space of the host's file system"))
                ->check(size_check(HostSize::Allowed));
            m_init
                ->add_option("--card-size", m_request.card_size,
                             tr("capacity of the memory card A: (default 4M)"))
                ->check(size_check(HostSize::Allowed));
            CLI::Option* card_image = m_init->add_option(
                "--card-image", m_request.card_image,
                tr("the card is this FAT12/FAT16 image file (an existing one is used as it is)"));
            // Kept as text in a string of its own, because the request wants a number of bytes. It
            // is refused without --card-image, as there would be no file to make.
            m_init
                ->add_option("--card-image-size", m_card_image_size,
                             tr("make a new card image of this size (bytes, or with K, M or G), "
                                "formatted as such a card"))
                ->needs(card_image)
                ->check(size_check(HostSize::Refused));
        });
        m_sync = command(*store, "sync", tr("register the files of FOLDER that have no record"));
        m_options.add(m_sync, [this] {
            m_sync->add_option("FOLDER", m_request.folder, tr("DOS folder, e.g. D:\\DATA\\MAIL"))
                ->required();
        });
        m_list = command(*store, "list",
                         tr("list the documents of FOLDER, or without one the store's folders"));
        m_options.add(m_list, [this] {
            // Not required, unlike in sync and repair: without it folder stays empty, which is how
            // a listing of the store's folders is asked for.
            m_list->add_option("FOLDER", m_request.folder, tr("DOS folder, e.g. D:\\DATA\\MAIL"));
        });
        m_repair = command(*store, "repair",
                           tr("keep a list of FOLDER that cannot be read under a name of "
                              "its own and rebuild it"));
        m_options.add(m_repair, [this] {
            m_repair->add_option("FOLDER", m_request.folder, tr("DOS folder, e.g. D:\\DATA\\MAIL"))
                ->required();
        });
    });
}

void Parser::add_archive_commands() {
    CLI::App* archive = command(m_cli, "archive",
                                tr("show what an archive of the store holds, without extracting"));
    archive->require_subcommand(1);
    m_options.add(archive, [this, archive] {
        m_archive_list = command(*archive, "list",
                                 tr("each member with size, packed size, method, time, "
                                    "name and what a decompress would do"));
        m_archive_test =
            command(*archive, "test", tr("as list, and check every member's data (CRC)"));
        // Both commands take the same words into the same fields; only the pointer that was parsed
        // tells them apart later.
        for (CLI::App* c : {m_archive_list, m_archive_test}) {
            // c is captured by value, since the maker runs long after this loop's variable is
            // gone.
            m_options.add(c, [this, c] {
                c->add_option("FOLDER", m_request.folder,
                              tr("DOS folder of the archive, e.g. D:\\DATA\\MAIL"))
                    ->required();
                c->add_option("ARCHIVE", m_archive_name,
                              tr("DOS name of the archive (LZH, ZIP or uuencoded)"))
                    ->required();
                c->add_option("--to", m_request.to,
                              tr("the folder a decompress would extract into (default: FOLDER)"));
            });
        }
    });
}

ParseOutcome Parser::parse(int argc, const char* const* argv) {
    ParseOutcome outcome;
    try {
        // CLI11 also reports --help and --version by throwing, with exit code 0, so the handler
        // below serves good endings as well as errors.
        m_cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream out;
        std::ostringstream err;
        // exit() writes to the two local streams, so nothing is printed here and the caller
        // decides where the text goes.
        const int code = m_cli.exit(e, out, err);
        outcome.status = code == 0 ? 0 : kUsageStatus;
        outcome.output_is_error = code != 0;
        outcome.output = out.str();
        // A word that is no command or option is named rather than asked
        // for again.
        if (code != 0) {
            // This has to come before unplaced_word. For "demo --title X" only compress knows
            // --title, and unless its options are made the word would be called unknown instead of
            // misplaced.
            m_options.make_all();
            outcome.output = unplaced_word(m_cli);
        }
        // Reached when no word was left over, as with a missing required option, or when the word
        // is known but stands in the wrong place.
        if (code != 0 && outcome.output.empty()) {
            outcome.output = "zorvelt: " + usage_error_text(e.what()) + "\n" +
                             tr("Run with --help for more information.") + "\n";
        }
        return outcome;
    }
    // Only a parse without errors gets here, so request() can rely on every check attached to the
    // options.
    outcome.request = request();
    return outcome;
}

Request Parser::request() {
    // Works on a copy, so m_request keeps the words as they were given.
    Request r = m_request;
    if (!m_card.empty()) {
        r.card = terminal::parse_card_state(m_card);
    }
    // At most one branch fits, since each level accepts a single command. store and archive have
    // no branch of their own because a parse without one of their commands has already failed.
    if (parsed(m_compress)) {
        r.command = Command::Compress;
    } else if (parsed(m_decompress)) {
        r.command = Command::Decompress;
        r.files = {m_archive};
    } else if (parsed(m_register)) {
        r.command = Command::Register;
    } else if (parsed(m_demo)) {
        r.command = Command::Demo;
    } else if (parsed(m_config)) {
        r.command = Command::Config;
        // The parameter is unsigned char because toupper is undefined for negative values, which a
        // plain char can hold. An empty string stays empty and still means that the archiver is
        // kept.
        std::transform(r.set_compress.begin(), r.set_compress.end(), r.set_compress.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::transform(r.set_decompress.begin(), r.set_decompress.end(), r.set_decompress.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::transform(r.set_lzh_method.begin(), r.set_lzh_method.end(), r.set_lzh_method.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    } else if (parsed(m_init)) {
        r.command = Command::StoreInit;
        if (std::string unused; !m_card_image_size.empty()) {
            // The result is used without a test because size_check has already accepted this text
            // with the same HostSize::Refused. The two must stay alike: a check that let more
            // through would leave nothing here to read.
            r.card_image_bytes = parse_size(m_card_image_size, HostSize::Refused, unused)->bytes;
        }
    } else if (parsed(m_sync)) {
        r.command = Command::StoreSync;
    } else if (parsed(m_list)) {
        r.command = Command::StoreList;
    } else if (parsed(m_repair)) {
        r.command = Command::StoreRepair;
    } else if (parsed(m_archive_list) || parsed(m_archive_test)) {
        r.command = parsed(m_archive_list) ? Command::ArchiveList : Command::ArchiveTest;
        r.files = {m_archive_name};
    }
    return r;
}

} // namespace

ParseOutcome parse_command_line(int argc, const char* const* argv) {
    // The parser can end with this call, as the outcome is returned by value and holds its own
    // copy of the request.
    Parser parser;
    return parser.parse(argc, argv);
}

} // namespace app
