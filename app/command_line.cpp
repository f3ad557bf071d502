#include "command_line.h"

#include <CLI/CLI.hpp>
#include <sstream>

#ifndef ZORVELT_VERSION
#define ZORVELT_VERSION "0"
#endif

namespace app {

namespace {

constexpr int kUsageStatus = 2;

CLI::App* add_command(CLI::App& parent, const char* name, const char* description) {
    CLI::App* command = parent.add_subcommand(name, description);
    command->fallthrough(); // the global options may also follow the command
    return command;
}

} // namespace

ParseOutcome parse_command_line(int argc, const char* const* argv) {
    Request r;
    std::string card;
    std::string archive;

    CLI::App cli{"The compress/decompress tool of the mail terminal, run on our terminal "
                 "over a store folder.",
                 "zorvelt"};
    cli.set_version_flag("--version", "zorvelt " ZORVELT_VERSION);
    cli.add_option("--store", r.store,
                   "the terminal's store folder (default: $XDG_DATA_HOME/zorvelt, made on "
                   "first use)");
    cli.add_option("--card", card, "state of the memory card for this run")
        ->check(CLI::IsMember({"ok", "absent", "write-protected", "low-battery"}));
    CLI::Option* answers =
        cli.add_option("--answers", r.answers, "answers file of the scripted user");
    cli.add_flag("--interactive", r.interactive,
                 "be the user yourself, in a desktop window (pen = mouse, keyboard)")
        ->excludes(answers);
    cli.add_option("--scale", r.scale, "pixels of the desktop window per screen pixel")
        ->check(CLI::Range(1, 8));
    cli.add_option("--screens", r.screens, "folder for a PNG each time the tool waits");
    cli.add_option("--transcript", r.transcript, "JSON-lines transcript of the run");
    cli.require_subcommand(1);

    CLI::App* compress = add_command(cli, "compress", "compress the selected documents");
    compress->add_option("--folder", r.folder, "DOS folder of the documents, e.g. D:\\DATA\\MAIL")
        ->required();
    compress->add_option("--linkage", r.linkage, "DOS path of the linkage file");
    compress->add_option("FILE", r.files, "DOS names of the documents")->required();

    CLI::App* decompress = add_command(cli, "decompress", "decompress one archive");
    decompress->add_option("--folder", r.folder, "DOS folder of the archive, e.g. D:\\DATA\\MAIL")
        ->required();
    decompress->add_option("--linkage", r.linkage, "DOS path of the linkage file");
    decompress->add_option("ARCHIVE", archive, "DOS name of the archive")->required();

    CLI::App* reg = add_command(cli, "register", "start without a job (tool-menu registration)");
    CLI::App* demo = add_command(cli, "demo", "the main job on a fresh sample store");

    CLI::App* store = add_command(cli, "store", "make, synchronise or list a store");
    store->require_subcommand(1);
    CLI::App* init = add_command(*store, "init", "make a fresh terminal store in DIR");
    init->add_option("DIR", r.init_dir, "a new or empty folder")->required();
    init->add_option("--main-unit-size", r.main_unit_size,
                     "capacity of the main unit D: in bytes, K, M or G (default 8M), or host: "
                     "the free space of the host's file system");
    init->add_option("--card-size", r.card_size, "capacity of the memory card A: (default 4M)");
    CLI::App* sync =
        add_command(*store, "sync", "register the files of FOLDER that have no record");
    sync->add_option("FOLDER", r.folder, "DOS folder, e.g. D:\\DATA\\MAIL")->required();
    CLI::App* list = add_command(*store, "list", "list the documents of FOLDER");
    list->add_option("FOLDER", r.folder, "DOS folder, e.g. D:\\DATA\\MAIL")->required();

    ParseOutcome outcome;
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = cli.exit(e, out, err);
        outcome.status = code == 0 ? 0 : kUsageStatus;
        outcome.output_is_error = code != 0;
        outcome.output = code == 0 ? out.str() : err.str();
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
    } else if (init->parsed()) {
        r.command = Command::StoreInit;
    } else if (sync->parsed()) {
        r.command = Command::StoreSync;
    } else if (list->parsed()) {
        r.command = Command::StoreList;
    }
    outcome.request = r;
    return outcome;
}

} // namespace app
