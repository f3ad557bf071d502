#include "run_judgement.h"

#include "core/messages.h"
#include "dos_names.h"
#include "message_glosses.h"
#include "messages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace app {

namespace {

using terminal::Event;

// The card checks' retry/cancel questions: retry goes on, cancel stops.
constexpr std::array kCardQuestions{2, 3};
// The tool menu registered and removed.
constexpr int kMenuRegistered = 25;
constexpr int kMenuRemoved = 26;
// The registration dialog's button that keeps the entries.
constexpr std::string_view kRegistrationDialog = "単体起動";
constexpr std::int64_t kKeepEntries = 1;
// The decompress result box begins so.
constexpr std::string_view kDecompressDone = "正常に終了しました。";
// The captions of the buttons that give a job up, in the terminal's dialogs.
constexpr std::array<std::string_view, 2> kCancelCaptions{"キャンセル", "中止"};
constexpr std::int64_t kBoxCancel = 2;
// The completion dialog could not be shown: the archive is registered.
constexpr int kCompletionNotShown = 39;

// Returns the first field of that name, or null. The pointer leads into the event and is good only
// as long as the event is.
const Event::Value* field(const Event& event, std::string_view name) {
    for (const auto& [key, value] : event.fields) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

// A field that is absent or holds another type reads as empty text.
std::string text_of(const Event& event, std::string_view name) {
    const Event::Value* v = field(event, name);
    return v != nullptr && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v)
                                                                   : std::string();
}

// Absent or of another type reads as -1. Callers rely on this: a program_exit without a code then
// counts as a failure, not as success.
std::int64_t number_of(const Event& event, std::string_view name) {
    const Event::Value* v = field(event, name);
    return v != nullptr && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v)
                                                                    : -1;
}

template <std::size_t N>
bool one_of(const std::array<int, N>& set, int n) {
    return std::find(set.begin(), set.end(), n) != set.end();
}

// Wider than its name: digits and punctuation count too. Bytes of multi-byte UTF-8 characters are
// 0x80 or above, so testing one byte at either end of a line is enough to tell them apart.
bool is_ascii_letter(char c) {
    return c != ' ' && static_cast<unsigned char>(c) < 0x80;
}

std::string program_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string shown_message(int n) {
    return n != 0 ? fill(tr("the tool showed message {}"), {std::to_string(n)})
                  : std::string(tr("the tool showed a failure message"));
}

} // namespace

// The table's texts are read from their sources, which are what the table's
// Shift-JIS gives back (a test holds them to it): nothing is converted.
int message_number(const std::string& utf8_text) {
    const auto source = [](std::uint16_t n) {
        return std::string_view(core::message_source_text(n));
    };
    for (std::uint16_t n = 1; n <= core::kMessageCount; ++n) {
        if (source(n) == utf8_text) {
            return n;
        }
    }
    // A message the tool follows with a line of its own (a count).
    for (std::uint16_t n = 1; n <= core::kMessageCount; ++n) {
        const std::string_view text = source(n);
        if (!text.empty() && utf8_text.size() > text.size() && utf8_text.starts_with(text) &&
            utf8_text[text.size()] == '\n') {
            return n;
        }
    }
    return 0;
}

std::string one_line(const std::string& utf8_text) {
    // The ideographic space U+3000 as its three UTF-8 bytes; it must be removed whole, or the rest
    // would be broken UTF-8.
    constexpr std::string_view kWideBlank = "\xE3\x80\x80";
    std::string out;
    std::size_t from = 0;
    // With "<=", a text that ends in a line break gets one more round with an empty line, which
    // adds nothing; then from passes the size and the loop ends.
    while (from <= utf8_text.size()) {
        std::size_t end = utf8_text.find('\n', from);
        if (end == std::string::npos) {
            end = utf8_text.size();
        }
        std::string_view line(utf8_text.data() + from, end - from);
        // Both kinds of blank are tried in turn until neither is found, since padding may mix them
        // in any order.
        for (;;) {
            if (line.ends_with(' ')) {
                line.remove_suffix(1);
            } else if (line.ends_with(kWideBlank)) {
                line.remove_suffix(kWideBlank.size());
            } else {
                break;
            }
        }
        for (;;) {
            if (line.starts_with(' ')) {
                line.remove_prefix(1);
            } else if (line.starts_with(kWideBlank)) {
                line.remove_prefix(kWideBlank.size());
            } else {
                break;
            }
        }
        if (!line.empty()) {
            // Words of Latin letters keep a blank between them; Japanese
            // lines run on as the box breaks them.
            if (!out.empty() && (is_ascii_letter(out.back()) || is_ascii_letter(line.front()))) {
                // One ASCII side is enough: "NOTE.TXT" followed by a Japanese line gets a blank,
                // two Japanese lines do not.
                out += ' ';
            }
            out += line;
        }
        from = end + 1;
    }
    return out;
}

Judgement judge_run(Command command, const std::vector<Event>& events,
                    const std::vector<MadeFile>& made) {
    Judgement j;
    // How the job ended decides; what came before (a message that asked
    // the user to mend an entry, a retried card) does not.
    std::optional<std::string> failure;   // the first thing that ended the job undone
    std::optional<std::string> cancelled; // how the user gave the job up
    std::optional<std::string> done;      // what shows the job was done
    int open_dialogs = 0;
    bool dialogs_shown = false;
    bool decompress_done_box = false;
    bool archiver_ran = false;
    bool ended_after_run = false; // a message ended the job after the archiver ran
    std::int64_t interpreter_code = -1;
    std::size_t failed_rows = 0;

    for (const Event& e : events) {
        if (e.name == "console") {
            j.console_rows.push_back(text_of(e, "text"));
        } else if (e.name == "dialog") {
            dialogs_shown = true;
            ++open_dialogs;
        } else if (e.name == "dialog_end") {
            open_dialogs = std::max(0, open_dialogs - 1);
        } else if (e.name == "button") {
            const std::string caption = text_of(e, "caption");
            const std::string dialog = text_of(e, "template");
            if (std::find(kCancelCaptions.begin(), kCancelCaptions.end(), caption) !=
                kCancelCaptions.end()) {
                cancelled = fill(tr("the user pressed {} in the dialog {}"), {caption, dialog});
            } else if (dialog == kRegistrationDialog && number_of(e, "id") == kKeepEntries) {
                done = tr("the tool menu entries were kept");
            }
        } else if (e.name == "window_closed") {
            cancelled = tr("the tool's window was closed");
        } else if (e.name == "program_exit") {
            const std::int64_t code = number_of(e, "code");
            interpreter_code = code;
            archiver_ran = true;
            if (code != 0 && !j.archiver_failed) {
                j.archiver_failed = true;
                // What the failed program printed, not what the batch printed after it.
                failed_rows = j.console_rows.size();
                if (!failure) {
                    failure = fill(tr("{} ended with code {}"),
                                   {program_name(text_of(e, "program")), std::to_string(code)});
                }
            }
        } else if (e.name == "message_box") {
            const std::string text = text_of(e, "text");
            const int n = message_number(text);
            j.last_message = one_line(text);
            j.last_message_number = n;
            const std::int64_t answer = number_of(e, "answer");
            if (n == kMenuRegistered) {
                done = tr("the tool menu entries were registered");
            } else if (n == kMenuRemoved) {
                done = tr("the tool menu entries were removed");
            } else if (n == 0 && text.starts_with(kDecompressDone)) {
                decompress_done_box = true;
            } else if (one_of(kCardQuestions, n)) {
                // Retry goes on where it was asked; cancel gives the job up,
                // or in a dialog only what the dialog was about to do.
                if (answer == kBoxCancel && open_dialogs == 0) {
                    cancelled =
                        fill(tr("the user answered cancel to message {}"), {std::to_string(n)});
                }
            } else if (open_dialogs == 0) {
                // Outside a dialog a message ends the job (the completion
                // dialog that cannot be shown ends a job that was done).
                if (archiver_ran && n != kCompletionNotShown) {
                    ended_after_run = true;
                }
                if (!failure && n != kCompletionNotShown) {
                    failure = shown_message(n);
                }
            }
            // In a dialog a message asks for another entry: the dialog
            // stays open and the job goes on from there.
        }
    }

    // What the store holds after the run.
    std::size_t documents = 0;
    std::size_t unregistered = 0;
    for (const MadeFile& f : made) {
        documents += f.place == MadeFile::Place::Document ? 1 : 0;
        unregistered += f.place == MadeFile::Place::Unregistered ? 1 : 0;
    }
    switch (command) {
    case Command::Compress:
        // The archive is there with its record, and nothing said that the
        // archiver or the registration failed.
        if (documents > 0 && unregistered == 0 && !j.archiver_failed && !ended_after_run) {
            done = tr("the archive was made and registered");
        }
        break;
    case Command::Decompress:
        if (decompress_done_box && unregistered == 0) {
            done = tr("the files were extracted and registered");
        } else if (decompress_done_box && !failure) {
            failure = fill(trn("{} extracted file has no record of the folder",
                               "{} extracted files have no record of the folder", unregistered),
                           {std::to_string(unregistered)});
        }
        break;
    default:
        break;
    }
    // A direct command under [COMMAND] runs without dialogs; its end is the
    // interpreter's exit.
    if (command != Command::Register && !dialogs_shown && interpreter_code == 0 && !failure) {
        done = tr("the configured command ran");
    }

    if (j.archiver_failed) {
        j.console_rows.resize(failed_rows);
    }
    if (done) {
        j.status = 0;
        j.what = *done;
    } else if (failure) {
        j.status = 5;
        j.what = fill(tr("the job failed: {}"), {*failure});
    } else if (cancelled) {
        j.status = 4;
        j.what = fill(made.empty() ? tr("cancelled: {}; nothing was made")
                                   : tr("cancelled: {}; what was made is not registered"),
                      {*cancelled});
    } else {
        // The job ended in a dialog: its last message said why.
        j.status = 5;
        j.what =
            fill(tr("the job failed: {}"),
                 {j.last_message.empty() ? std::string(tr("the tool ended without doing the job"))
                                         : shown_message(j.last_message_number)});
    }
    return j;
}

std::string describe_message(int number, const std::string& one_line_text) {
    if (number == 0) {
        return one_line_text;
    }
    // In the device's own language its text needs no gloss.
    if (device_text_alone()) {
        return fill(tr("message {}: {}"), {std::to_string(number), one_line_text});
    }
    return "message " + std::to_string(number) + " (" + std::string(message_gloss(number)) +
           "): " + one_line_text;
}

} // namespace app
