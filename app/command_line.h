#pragma once
// The `zorvelt` command line: global options, the commands and their
// arguments. Parsing never runs anything; it gives the request, or the
// text to print and the exit status (0 for --help and --version, 2 for a
// usage error).

#include "settings/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class Command {
    Compress,
    Decompress,
    Register,
    Demo,
    Config,
    StoreInit,
    StoreSync,
    StoreList,
    StoreRepair,
    ArchiveList,
    ArchiveTest
};

struct Request {
    Command command = Command::Register;
    std::string store; // empty: the per-user data folder
    std::optional<terminal::CardState> card;
    std::string answers;      // host paths, empty when not given
    bool interactive = false; // a desktop window is the user instead of an answers file
    int scale = 2;            // the desktop window's pixels per screen pixel
    std::string screens;
    std::string transcript;
    std::string linkage; // a DOS path; empty: the main unit's system folder
    std::string folder;  // DOS folder of compress/decompress, or the store command's folder
    std::vector<std::string> files; // compress: documents; decompress: the archive
    // A job on the command line alone: the destination folder (empty: the
    // user is an answers file or the desktop), the archive's base name and
    // title, and whether an archive of that name may be replaced.
    // archive list/test: the folder a decompress would extract into.
    std::string to;
    std::string name;
    std::string title;
    bool overwrite = false;
    std::string init_dir;               // store init
    std::string card_image;             // store init: the card's image (host path), empty: a folder
    std::uint64_t card_image_bytes = 0; // store init: make the image this size; 0: use it as it is
    bool quiet = false;                 // only the result lines and errors
    // config: the archivers to set ("LHA", "PKZIP", ...; empty: keep) and
    // whether the card's copy of the tool table is the one written.
    std::string set_compress;
    std::string set_decompress;
    std::string set_lzh_method; // "lh5", "lh6" or "lh7"
    bool on_card = false;
    std::string main_unit_size; // store init: bytes (K, M, G suffixes) or "host"; empty: default
    std::string card_size;
};

struct ParseOutcome {
    std::optional<Request> request; // empty: print `output` and exit with `status`
    int status = 0;
    std::string output;
    bool output_is_error = false;
};

ParseOutcome parse_command_line(int argc, const char* const* argv);

} // namespace app
