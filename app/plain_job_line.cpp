/*
 * Reads a compress or decompress line in one pass over argv, without the full parser. At the first
 * word it is not sure of it returns nullopt and drops the half-filled request; it prints nothing
 * and reports no mistake. The seen flags hold what the loop has met: they refuse repeated options
 * and make --folder and --linkage wait for the command word, while the other options may stand
 * before it.
 */
#include "plain_job_line.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace app {

namespace {

// Every command and store or archive command: a word that names one may be
// taken for it by the full parser, wherever it stands.
bool names_a_command(std::string_view word) {
    // The comparison is on whole words and case-sensitive: a document called test gives the line
    // up, TEST or test.txt does not.
    static constexpr std::string_view kCommands[] = {"compress", "decompress", "register", "demo",
                                                     "config",   "store",      "archive",  "init",
                                                     "sync",     "list",       "repair",   "test"};
    return std::find(std::begin(kCommands), std::end(kCommands), word) != std::end(kCommands);
}

// A value as the full parser takes it without a second thought.
bool plain_value(std::string_view word) {
    // A leading dash is refused, so in --store --quiet the second word is not swallowed as a
    // folder name.
    return !word.empty() && word.front() != '-' && !names_a_command(word);
}

} // namespace

std::optional<Request> read_plain_job_line(int argc, const char* const* argv) {
    Request r;
    bool command_seen = false;
    bool folder_seen = false;
    bool linkage_seen = false;
    bool store_seen = false;
    bool answers_seen = false;
    bool card_seen = false;
    bool screens_seen = false;
    bool transcript_seen = false;
    bool quiet_seen = false;
    // An option that takes a value, given once, with its value as the next word.
    const auto take = [&](int& i, bool& seen, std::string& into) {
        // On a refusal neither i nor the target changes; on success i moves to the value, and the
        // loop's own ++i then steps past it.
        if (seen || i + 1 >= argc || !plain_value(argv[i + 1])) {
            return false;
        }
        seen = true;
        into = argv[++i];
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!command_seen) {
            if (word == "compress" || word == "decompress") {
                command_seen = true;
                r.command = word == "compress" ? Command::Compress : Command::Decompress;
                continue;
            }
        }
        if (!word.starts_with("-")) {
            // A second command word ends up here too, since command_seen is already set: compress
            // decompress A.TXT is given up.
            if (!command_seen || names_a_command(word)) {
                return std::nullopt;
            }
            r.files.emplace_back(word);
            continue;
        }
        bool ok = false;
        if (word == "--store") {
            ok = take(i, store_seen, r.store);
        } else if (word == "--answers") {
            ok = take(i, answers_seen, r.answers);
        } else if (word == "--screens") {
            ok = take(i, screens_seen, r.screens);
        } else if (word == "--transcript") {
            ok = take(i, transcript_seen, r.transcript);
        } else if (word == "--card") {
            std::string card;
            ok = take(i, card_seen, card) && (card == "ok" || card == "absent" ||
                                              card == "write-protected" || card == "low-battery");
            if (ok) {
                r.card = terminal::parse_card_state(card);
            }
        } else if (word == "--quiet" && !quiet_seen) {
            ok = quiet_seen = r.quiet = true;
        } else if (word == "--folder" && command_seen) {
            ok = take(i, folder_seen, r.folder);
        } else if (word == "--linkage" && command_seen) {
            ok = take(i, linkage_seen, r.linkage);
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    // Compress is compared with its own count, so this limits decompress alone: two files there
    // give 2 against 1 and the line is given up.
    const std::size_t wanted_files = r.command == Command::Decompress ? 1 : r.files.size();
    if (!command_seen || !folder_seen || r.files.empty() || r.files.size() != wanted_files) {
        return std::nullopt;
    }
    return r;
}

} // namespace app
