// How a run is judged from what the terminal reported: every message the
// tool can show, where it shows it, and how the job went on from there.
// A job that was done is done whatever warned before it; a user who gave
// up cancelled, also after a warning; a message that ended the job, a
// failed archiver or a refused registration is a failure.

#include "core/messages.h"
#include "dos_names.h"
#include "message_glosses.h"
#include "run_judgement.h"

#include <gtest/gtest.h>

namespace {

using app::Command;
using app::MadeFile;
using terminal::Event;

constexpr const char* kDestination = "圧縮解凍先指定";
constexpr const char* kFileName = "ﾌｧｲﾙ名指定";
constexpr const char* kCompletion = "終了ﾒｯｾｰｼﾞ";
constexpr const char* kRegistration = "単体起動";

// Where the tool shows the message.
enum class Where {
    Launch,       // at start, before any dialog
    Destination,  // in the destination dialog (it stays open)
    FileName,     // in the file-name dialog (it stays open)
    BeforeRun,    // after the dialogs, before the archiver runs
    AfterRun,     // after the archiver ran, before the archive is registered
    Registration, // the start without a job
};

// How the job went on after it.
enum class Then {
    Done,      // the archive made and registered / the entries changed
    Cancelled, // the user pressed the dialog's cancel button
    Closed,    // the user closed the tool's window
    Ended,     // nothing more: the tool ended the job
};

Event dialog(const char* name) {
    return {"dialog", {{"template", std::string(name)}}};
}
Event dialog_end(const char* name, std::int64_t result) {
    return {"dialog_end", {{"template", std::string(name)}, {"result", result}}};
}
Event button(const char* name, std::int64_t id, const char* caption) {
    return {"button",
            {{"template", std::string(name)}, {"id", id}, {"caption", std::string(caption)}}};
}
Event box(int n, std::int64_t answer) {
    const std::int64_t style = n == 23 ? 4 : (n == 2 || n == 3) ? 5 : 0;
    return {"message_box",
            {{"text", app::sjis_to_utf8(core::message_text(static_cast<std::uint16_t>(n)))},
             {"style", style},
             {"answer", answer}}};
}
Event program_exit(const char* program, std::int64_t code) {
    return {"program_exit", {{"program", std::string(program)}, {"code", code}}};
}

struct Shown {
    std::vector<Event> events;
    std::vector<MadeFile> made;
    void add(std::initializer_list<Event> more) { events.insert(events.end(), more); }
};

MadeFile archive(MadeFile::Place place) {
    MadeFile f;
    f.dos_path = "D:\\DATA\\MAIL\\NOTES.LZH";
    f.folder = "D:\\DATA\\MAIL";
    f.bytes = 233;
    f.place = place;
    return f;
}

void archiver_runs(Shown& r) {
    r.add({program_exit("D:\\DATA\\ZORVELT\\LHA.EXE", 0), program_exit("I:\\COMMAND.COM", 0)});
    r.made = {archive(MadeFile::Place::Unregistered)};
}
void registered(Shown& r) {
    r.made = {archive(MadeFile::Place::Document)};
    r.add({dialog(kCompletion), button(kCompletion, 1, "OK"), dialog_end(kCompletion, 1)});
}

// A compress run in which message n is shown where given and answered so,
// and the job then goes on as given.
Shown compress_run(int n, Where where, Then then, std::int64_t answer) {
    Shown r;
    const auto leave = [&r, then](const char* name, std::int64_t id, const char* cancel) {
        if (then == Then::Cancelled) {
            r.add({button(name, id, cancel), dialog_end(name, 1)});
        } else if (then == Then::Closed) {
            r.add({Event{"window_closed", {}}, dialog_end(name, 0)});
        } else if (then == Then::Ended) {
            r.add({dialog_end(name, 0)});
        }
    };
    const auto destination = [&r] {
        r.add({dialog(kDestination), button(kDestination, 1, "OK"), dialog_end(kDestination, 1)});
    };
    const auto file_name = [&r] {
        r.add({dialog(kFileName), button(kFileName, 1, "OK"), dialog_end(kFileName, 1)});
    };
    switch (where) {
    case Where::Launch:
        r.add({box(n, answer)});
        if (then == Then::Closed) {
            r.add({Event{"window_closed", {}}});
        }
        return r;
    case Where::Destination:
        r.add({dialog(kDestination), box(n, answer)});
        if (then != Then::Done) {
            leave(kDestination, 2, "キャンセル");
            return r;
        }
        r.add({button(kDestination, 1, "OK"), dialog_end(kDestination, 1)});
        file_name();
        break;
    case Where::FileName:
        destination();
        r.add({dialog(kFileName), box(n, answer)});
        if (then != Then::Done) {
            leave(kFileName, 0xE75, "中止");
            return r;
        }
        r.add({button(kFileName, 1, "OK"), dialog_end(kFileName, 1)});
        break;
    case Where::BeforeRun:
        destination();
        file_name();
        r.add({box(n, answer)});
        return r;
    case Where::AfterRun:
        destination();
        file_name();
        archiver_runs(r);
        r.add({box(n, answer)});
        if (then == Then::Done) {
            registered(r);
        } else if (then == Then::Closed) {
            r.add({Event{"window_closed", {}}});
        }
        return r;
    case Where::Registration:
        break;
    }
    archiver_runs(r);
    registered(r);
    return r;
}

Shown registration_run(int n) {
    Shown r;
    r.add({dialog(kRegistration), box(n, 1), dialog_end(kRegistration, 1)});
    return r;
}

constexpr std::int64_t kOk = 1;
constexpr std::int64_t kCancel = 2;
constexpr std::int64_t kRetry = 4;
constexpr std::int64_t kNo = 7;

TEST(RunJudgement, EachMessageWhereItIsShownAndHowTheJobWentOn) {
    struct Case {
        int n;
        Where where;
        Then then;
        std::int64_t answer;
        int status;
    };
    const Case cases[] = {
        // The card checks: in the dialogs they leave the dialog open.
        {1, Where::Destination, Then::Done, kOk, 0},
        {1, Where::Destination, Then::Cancelled, kOk, 4},
        {1, Where::FileName, Then::Done, kOk, 0},
        {1, Where::FileName, Then::Closed, kOk, 4},
        {1, Where::AfterRun, Then::Ended, kOk, 5},
        {2, Where::Destination, Then::Done, kCancel, 0},
        {2, Where::Destination, Then::Cancelled, kRetry, 4},
        {2, Where::FileName, Then::Done, kRetry, 0},
        {2, Where::AfterRun, Then::Done, kRetry, 0},
        {2, Where::AfterRun, Then::Ended, kCancel, 4},
        {3, Where::Destination, Then::Done, kCancel, 0},
        {3, Where::Destination, Then::Ended, kCancel, 5},
        {3, Where::FileName, Then::Cancelled, kRetry, 4},
        {3, Where::AfterRun, Then::Done, kRetry, 0},
        {3, Where::AfterRun, Then::Ended, kCancel, 4},
        // The runner's checks before the archiver end the job.
        {4, Where::BeforeRun, Then::Ended, kOk, 5},
        {5, Where::BeforeRun, Then::Ended, kOk, 5},
        {8, Where::BeforeRun, Then::Ended, kOk, 5},
        {9, Where::BeforeRun, Then::Ended, kOk, 5},
        {10, Where::BeforeRun, Then::Ended, kOk, 5},
        {11, Where::BeforeRun, Then::Ended, kOk, 5},
        {19, Where::BeforeRun, Then::Ended, kOk, 5},
        {20, Where::BeforeRun, Then::Ended, kOk, 5},
        {28, Where::BeforeRun, Then::Ended, kOk, 5},
        // The file-name dialog's refusals.
        {6, Where::FileName, Then::Done, kOk, 0},
        {6, Where::FileName, Then::Cancelled, kOk, 4},
        {7, Where::FileName, Then::Done, kOk, 0},
        {7, Where::FileName, Then::Ended, kOk, 5},
        {22, Where::FileName, Then::Done, kOk, 0},
        {22, Where::FileName, Then::Cancelled, kOk, 4},
        {23, Where::FileName, Then::Done, kNo, 0},
        {23, Where::FileName, Then::Cancelled, kNo, 4},
        {27, Where::FileName, Then::Done, kOk, 0},
        {27, Where::FileName, Then::Closed, kOk, 4},
        // The start: the linkage file and the environment.
        {12, Where::Launch, Then::Ended, kOk, 5},
        {13, Where::Launch, Then::Ended, kOk, 5},
        {14, Where::Launch, Then::Ended, kOk, 5},
        {21, Where::Launch, Then::Ended, kOk, 5},
        {30, Where::Launch, Then::Ended, kOk, 5},
        {30, Where::Launch, Then::Closed, kOk, 5},
        {39, Where::Launch, Then::Ended, kOk, 5},
        {43, Where::Launch, Then::Ended, kOk, 5},
        // The destination dialog's own messages.
        {16, Where::Destination, Then::Done, kOk, 0},
        {17, Where::Destination, Then::Done, kOk, 0},
        {17, Where::Destination, Then::Cancelled, kOk, 4},
        {17, Where::Destination, Then::Ended, kOk, 5},
        {19, Where::Destination, Then::Done, kOk, 0},
        {19, Where::Destination, Then::Cancelled, kOk, 4},
        {29, Where::Destination, Then::Done, kOk, 0},
        {29, Where::Destination, Then::Cancelled, kOk, 4},
        // After the archiver: the registration refused, no archive made.
        {28, Where::AfterRun, Then::Ended, kOk, 5},
        {31, Where::AfterRun, Then::Ended, kOk, 5},
        {32, Where::AfterRun, Then::Ended, kOk, 5},
        {33, Where::AfterRun, Then::Ended, kOk, 5},
        {34, Where::AfterRun, Then::Ended, kOk, 5},
        {35, Where::AfterRun, Then::Ended, kOk, 5},
        {35, Where::AfterRun, Then::Closed, kOk, 5},
        {41, Where::AfterRun, Then::Ended, kOk, 5},
        // The completion dialog could not be shown: the archive is registered.
        {39, Where::AfterRun, Then::Done, kOk, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("message " + std::to_string(c.n) + " at " +
                     std::to_string(static_cast<int>(c.where)) + ", then " +
                     std::to_string(static_cast<int>(c.then)));
        const Shown r = compress_run(c.n, c.where, c.then, c.answer);
        const app::Judgement j = app::judge_run(Command::Compress, r.events, r.made);
        EXPECT_EQ(j.status, c.status) << j.what;
        EXPECT_EQ(j.last_message_number, c.n == 28 ? 28 : c.n);
        if (c.status == 4) {
            EXPECT_TRUE(j.what.starts_with("cancelled: ")) << j.what;
        }
    }
}

TEST(RunJudgement, TheStartWithoutAJobIsDoneWhenTheEntriesChanged) {
    const std::pair<int, int> cases[] = {{25, 0}, {26, 0}, {19, 5}, {24, 5},
                                         {37, 5}, {38, 5}, {39, 5}, {40, 5}};
    for (const auto& [n, status] : cases) {
        SCOPED_TRACE(n);
        const Shown r = registration_run(n);
        const app::Judgement j = app::judge_run(Command::Register, r.events, r.made);
        EXPECT_EQ(j.status, status) << j.what;
        if (status == 5) {
            EXPECT_EQ(j.what, "the job failed: the tool showed message " + std::to_string(n));
        }
    }
    Shown kept;
    kept.add({dialog(kRegistration), button(kRegistration, 1, "OK"), dialog_end(kRegistration, 1)});
    EXPECT_EQ(app::judge_run(Command::Register, kept.events, kept.made).status, 0);
}

TEST(RunJudgement, AFailedArchiverIsAFailureEvenWhenItsArchiveHasARecord) {
    // An archive that replaced a registered one keeps the old record: a
    // run that failed half way must not pass for done.
    Shown r = compress_run(0, Where::Registration, Then::Done, kOk);
    r.events.clear();
    r.add({dialog(kDestination), button(kDestination, 1, "OK"), dialog_end(kDestination, 1),
           dialog(kFileName), box(23, 6), button(kFileName, 1, "OK"), dialog_end(kFileName, 1),
           program_exit("D:\\DATA\\ZORVELT\\LHA.EXE", 2), program_exit("I:\\COMMAND.COM", 0),
           box(28, kOk)});
    MadeFile replaced = archive(MadeFile::Place::Document);
    replaced.changed = true;
    r.made = {replaced};
    const app::Judgement j = app::judge_run(Command::Compress, r.events, r.made);
    EXPECT_EQ(j.status, 5);
    EXPECT_EQ(j.what, "the job failed: LHA.EXE ended with code 2");
    EXPECT_TRUE(j.archiver_failed);
}

TEST(RunJudgement, ADecompressIsDoneWhenItsResultBoxCameAndEveryFileHasARecord) {
    const std::string done_box = "正常に終了しました。\nファイル名：NOTES.LZH";
    struct Case {
        const char* what;
        std::int64_t archiver_code;
        bool box_shown;
        MadeFile::Place place;
        int status;
    };
    const Case cases[] = {
        {"done", 0, true, MadeFile::Place::Document, 0},
        {"a file without a record", 0, true, MadeFile::Place::Unregistered, 5},
        {"the archiver failed", 1, false, MadeFile::Place::Document, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shown r;
        r.add({dialog(kDestination), box(16, kOk), button(kDestination, 1, "OK"),
               dialog_end(kDestination, 1),
               program_exit("D:\\DATA\\ZORVELT\\LHA.EXE", c.archiver_code)});
        if (c.box_shown) {
            r.add({Event{"message_box",
                         {{"text", done_box}, {"style", std::int64_t{0}}, {"answer", kOk}}}});
        }
        MadeFile f = archive(c.place);
        f.dos_path = "D:\\DATA\\MAIL\\NOTE.TXT";
        r.made = {f};
        EXPECT_EQ(app::judge_run(Command::Decompress, r.events, r.made).status, c.status);
    }
}

TEST(RunJudgement, EveryMessageHasAnEnglishGlossBesideItsText) {
    for (int n = 1; n <= core::kMessageCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(app::message_gloss(n).empty());
    }
    EXPECT_TRUE(app::message_gloss(0).empty());
    EXPECT_TRUE(app::message_gloss(core::kMessageCount + 1).empty());
    EXPECT_EQ(app::describe_message(30, "文書情報の読み込みに失敗しました。"),
              "message 30 (the document's information could not be read): "
              "文書情報の読み込みに失敗しました。");
    EXPECT_EQ(app::describe_message(0, "UUEX.EXE がありません。"), "UUEX.EXE がありません。");
}

} // namespace
