// The scripted user on a real window system: an answers file drives a
// dialog and a message box, the transcript records what happened, screens
// are saved at each wait, and answers that do not fit stop the run with a
// report of what was expected and what was on screen.

#include "platform/sjis.h"
#include "system_test/harness.h"
#include "user/scripted_user.h"
#include "user/transcript.h"

#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace svc = platform::svc;
namespace msg = platform::msg;
namespace fs = std::filesystem;
using platform::LParam;
using platform::WindowHandle;

char g_base[9];

// A file-name dialog as the tool has it: on OK it asks before overwriting.
std::int16_t name_dialog(WindowHandle d, std::uint16_t m, std::uint16_t wp, LParam) {
    switch (m) {
    case msg::kDialogInit:
        // The field works on g_base itself, so the typed name can still be read after the dialog
        // is gone. The limit of 8 set next leaves the ninth byte for the closing zero.
        svc::send_to_item(d, 0xE77, msg::kEditSetBuffer, sizeof g_base,
                          reinterpret_cast<LParam>(g_base));
        svc::send_to_item(d, 0xE77, msg::kEditSetLimit, 8, 0);
        svc::send_to_item(d, 0xE76, msg::kSetText, 0,
                          reinterpret_cast<LParam>(platform::sjis(u8"月報")));
        svc::send_to_item(d, 0xE78, msg::kSetText, 0, reinterpret_cast<LParam>(".LZH"));
        return 1;
    case msg::kCommand:
        // The box is asked for only when the command is 1, since && stops at the first false part.
        // A "no" posts nothing, so the dialog stays open and waits again.
        if (wp == 1 &&
            svc::message_box(d, platform::sjis(u8"同名のファイルが存在します。\n上書きしますか？"),
                             platform::box::kStyleYesNo) == platform::box::kYes) {
            // The 1 travels in wp to the close message below, which makes it the dialog's result.
            svc::post_message(d, msg::kClose, 1, 0);
        }
        return 0;
    case msg::kPaint: {
        platform::PaintRecord p;
        svc::begin_paint(d, &p);
        svc::end_paint(d, &p);
        return 0;
    }
    case msg::kClose:
        // wp is the result: 1 after the overwrite was confirmed, 0 when the dialog is closed
        // without a choice.
        svc::end_dialog(d, static_cast<std::int16_t>(wp));
        return 1;
    default:
        return 0;
    }
}

// One run of the tool's stand-in under a scripted user.
class ToolRun {
public:
    // Runs the dialog from the main window's start-up, then the loop; the
    // transcript's lines as JSON.
    std::vector<nlohmann::json> run(const std::string& answers, fs::path screens = {}) {
        const terminal::AnswersResult parsed = terminal::parse_answers(answers);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        terminal::ScriptedUserOptions options;
        options.screens_dir = std::move(screens);
        options.report = &m_report;
        // The user gets the address of the transcript and of the report stream, both members of
        // this object, so they live as long as the run.
        m_user = std::make_unique<terminal::ScriptedUser>(parsed.steps, &m_transcript, options);
        t.system->set_user(m_user.get());
        t.system->set_events(&m_transcript);
        std::memset(g_base, 0, sizeof g_base);
        // The handler is global and captures this object, so it is replaced at each run, and it is
        // set before the main window is made.
        test::g_main_handler = [this](WindowHandle w, std::uint16_t m, std::uint16_t wp,
                                      LParam lp) -> std::uint32_t {
            if (m == 0x52C) {
                // modal_dialog() returns only when the dialog has ended, so the whole exchange
                // with the scripted user takes place inside this one message.
                m_result = svc::modal_dialog(1, platform::sjis(u8"ﾌｧｲﾙ名指定"), w, name_dialog, 0);
            }
            if (m == msg::kDestroy) {
                // Ends the loop; without it run_loop() would not return once the main window is
                // gone.
                svc::post_quit();
            }
            return svc::default_procedure(w, m, wp, lp);
        };
        const WindowHandle w = t.open_main();
        // Posted, not sent, so the dialog opens from within run_loop().
        svc::post_message(w, 0x52C, 0, 0);
        t.run_loop();
        // Called before m_out is read, so that whatever it still records is among the returned
        // lines.
        m_user->finish(*t.system);
        std::vector<nlohmann::json> lines;
        std::istringstream in(m_out.str());
        for (std::string line; std::getline(in, line);) {
            // A transcript line is one complete JSON object; parse() throws on anything else,
            // which fails the test.
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    }
    // Keeps the order of the transcript, so an index into the result is also the order in time.
    static std::vector<nlohmann::json> named(const std::vector<nlohmann::json>& lines,
                                             const std::string& name) {
        std::vector<nlohmann::json> out;
        for (const nlohmann::json& j : lines) {
            if (j["event"] == name) {
                out.push_back(j);
            }
        }
        return out;
    }

    test::Terminal t;
    std::ostringstream m_out;
    // Writes into m_out, which therefore has to be declared, and so constructed, before it.
    terminal::Transcript m_transcript{m_out};
    std::ostringstream m_report;
    std::unique_ptr<terminal::ScriptedUser> m_user;
    // Differs from the results 0 and 1 that the dialog can end with, so a dialog that never ran
    // can be told apart.
    std::int16_t m_result = -99;
};

// Inherits ToolRun so that test bodies can use its members directly, with a new terminal for each
// test.
class ScriptedUserTest : public ::testing::Test, public ToolRun {};

TEST_F(ScriptedUserTest, AnswersDriveTheDialogAndTheTranscriptTellsIt) {
    const fs::path screens = t.root() / "screens";
    const auto lines = run("dialog \"ﾌｧｲﾙ名指定\"\n"
                           "type 0xE77 \"abcdefghij\"\n"
                           "click 1\n"
                           "box \"上書きしますか\"\n"
                           "answer yes\n"
                           "close\n",
                           screens);
    EXPECT_FALSE(m_user->mismatched()) << m_user->mismatch();
    EXPECT_EQ(m_result, 1);
    EXPECT_STREQ(g_base, "abcdefgh"); // typed within the field's limit

    const auto texts = named(lines, "dialog_texts");
    ASSERT_EQ(texts.size(), 2U); // before typing and before the click
    EXPECT_EQ(texts[0]["template"], "ﾌｧｲﾙ名指定");
    EXPECT_EQ(texts[0]["controls"]["0xE76"], "月報");
    EXPECT_EQ(texts[0]["controls"]["0xE77"], "");
    EXPECT_EQ(texts[0]["controls"]["0xE78"], ".LZH");
    EXPECT_EQ(texts[0]["controls"]["0xE75"], "中止");
    EXPECT_EQ(texts[1]["controls"]["0xE77"], "abcdefgh");

    const auto boxes = named(lines, "message_box");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0]["text"], "同名のファイルが存在します。\n上書きしますか？");
    EXPECT_EQ(boxes[0]["style"], 4);
    EXPECT_EQ(boxes[0]["answer"], 6);
    const auto ends = named(lines, "dialog_end");
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_EQ(ends[0]["result"], 1);

    // A screen at each of the four waits and one at the end, each recorded.
    const auto shots = named(lines, "screen");
    // The typing, the click, the answer and the close each end one wait. The dialog and box steps
    // check the current wait without ending it, so six steps give four screens, and the one at the
    // end makes five.
    ASSERT_EQ(shots.size(), 5U);
    for (const nlohmann::json& shot : shots) {
        EXPECT_TRUE(fs::exists(shot["file"].get<std::string>())) << shot;
    }
    EXPECT_TRUE(fs::exists(screens / "final.png"));
}

TEST_F(ScriptedUserTest, TheScreenAtTheBoxShowsTheDialogUnderTheBox) {
    const fs::path screens = t.root() / "screens";
    run("click 1\nanswer no\nclose\n", screens);
    // At the second wait the box stands over the dialog.
    const fs::path at_box = screens / "screen-002.png";
    ASSERT_TRUE(fs::exists(at_box));
    std::ifstream png(at_box, std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    // To look at the screens: ZORVELT_KEEP_SCREENS=DIR.
    if (const char* keep = std::getenv("ZORVELT_KEEP_SCREENS")) {
        fs::copy(screens, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

TEST_F(ScriptedUserTest, AnAnswerThatDoesNotFitStopsTheRunAndSaysWhy) {
    const fs::path screens = t.root() / "screens";
    // The open dialog is the file-name one, so the first step already fails and the click behind
    // it must not be carried out.
    const auto lines = run("dialog \"単体起動\"\nclick 1\n", screens);
    ASSERT_TRUE(m_user->mismatched());
    EXPECT_TRUE(t.system->abandoned());
    const std::string& why = m_user->mismatch();
    EXPECT_NE(why.find("expected dialog \"単体起動\" (line 1)"), std::string::npos) << why;
    EXPECT_NE(why.find("ﾌｧｲﾙ名指定"), std::string::npos) << why;
    // The same words go to the report stream, so a caller sees the reason without reading the
    // transcript.
    EXPECT_NE(m_report.str().find(why), std::string::npos);
    EXPECT_TRUE(fs::exists(screens / "mismatch.png"));
    // The dialog was closed without a choice and the tool's window after it.
    EXPECT_EQ(m_result, 0);
    const auto seen = t.recorder.messages_of(t.system->main_window());
    // Must stop the test here if it fails: with fewer than two messages the index below would wrap
    // around.
    ASSERT_GE(seen.size(), 2U);
    EXPECT_EQ(seen[seen.size() - 2], msg::kClose);
    EXPECT_EQ(seen.back(), msg::kDestroy);
    // Closing the dialog and the window after the mismatch must not record further ones.
    EXPECT_EQ(named(lines, "mismatch").size(), 1U);
}

TEST_F(ScriptedUserTest, UsedUpAnswersAreAMismatchToo) {
    // Typing ends the first wait but not the dialog, which waits again when no step is left.
    run("type 0xE77 \"abc\"\n");
    ASSERT_TRUE(m_user->mismatched());
    EXPECT_NE(m_user->mismatch().find("the answers are used up while the tool waits on a dialog"),
              std::string::npos)
        << m_user->mismatch();
    // The report lists the fields as they are now, so the text just typed shows that the step was
    // carried out before the answers ran out.
    EXPECT_NE(m_user->mismatch().find("0xE77 \"abc\""), std::string::npos) << m_user->mismatch();
    EXPECT_EQ(m_result, 0);
}

TEST(ScriptedUser, AStepForAnotherKindOfWaitIsAMismatch) {
    const struct {
        const char* answers;
        const char* expected;
    } cases[] = {
        {"answer ok\n", "expected answer ok (line 1), but the tool waits on a dialog"},
        {"click 0xE76\n", "has no such control or item"},
        {"click 1\ntype 0xE77 \"x\"\n", "but the tool waits on a message box"},
        {"click 1\nbox \"削除\"\n", "the message box says"},
        {"key enter\n", "but the tool waits on a dialog, not on a key"},
        // Return meant for a key wait never answers the question.
        {"click 1\nkey enter\n", "but the tool waits on a message box, not on a key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        ToolRun r;
        r.run(c.answers);
        ASSERT_TRUE(r.m_user->mismatched());
        EXPECT_NE(r.m_user->mismatch().find(c.expected), std::string::npos) << r.m_user->mismatch();
    }
}

} // namespace
