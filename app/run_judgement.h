#pragma once
// What a run of the tool came to, judged from what happened on the
// terminal: the message boxes shown (by their numbers in the tool's table),
// the buttons that ended the dialogs, the window being closed, the
// archiver's exit codes and what the store holds afterwards. The tool's own
// exit status says nothing about the job, so it is not looked at.

#include "command_line.h"
#include "settings/events.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// A file of the documents folders that the run made or changed.
struct MadeFile {
    enum class Place {
        Document,     // directly in its folder, with a record of the folder
        Unregistered, // directly in its folder, without a record
        SubFolder,    // in a folder below a documents folder: no document
        Elsewhere,    // outside the documents folders
    };
    std::string dos_path; // UTF-8, "D:\DATA\MAIL\X.LZH"
    std::string folder;   // UTF-8, the documents folder it belongs to
    std::uintmax_t bytes = 0;
    bool changed = false; // it was there before the run
    Place place = Place::Elsewhere;
};

struct Judgement {
    int status = 0;              // 0 done, 4 cancelled, 5 failed
    std::string what;            // one line: what happened (4 and 5)
    std::string last_message;    // UTF-8, its lines joined, without trailing blanks
    int last_message_number = 0; // 0: none or a text composed at run time
    bool archiver_failed = false;
    std::vector<std::string> console_rows; // what the archiver printed, UTF-8
};

Judgement judge_run(Command command, const std::vector<terminal::Event>& events,
                    const std::vector<MadeFile>& made);

// The number of a message box text (UTF-8) in the tool's table; 0 when it
// is none of them.
int message_number(const std::string& utf8_text);

// "message 30 (the document's information could not be read): 文書情報の…";
// a text that is none of the numbered messages stands alone.
std::string describe_message(int number, const std::string& one_line_text);

// A message box text as one line: its lines joined in the order the box
// shows them, the blanks that pad or indent each line dropped.
std::string one_line(const std::string& utf8_text);

} // namespace app
