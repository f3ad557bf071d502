// The smaller services: starting the return program, the button bar, help,
// character input and the power states.

#include "harness.h"
#include "platform/sjis.h"

#include <fstream>

namespace {

namespace svc = platform::svc;
namespace msg = platform::msg;

TEST(StartProgram, IsRecordedAndThenTheToolsWindowIsClosed) {
    test::Terminal t;
    // Opening the window sends it messages of its own. The test therefore keeps the handle and
    // later looks only at the end of what this window received.
    const platform::WindowHandle w = t.open_main();
    svc::start_program("I:\\AP\\MAIL.EXE");
    // The close arrives before the user is asked anything.
    EXPECT_EQ(t.run_loop(), 0);
    EXPECT_EQ(t.user.asked, 0);
    const auto started = t.log.named("start_program");
    ASSERT_EQ(started.size(), 1U);
    EXPECT_EQ(test::MemoryLog::text(started[0], "path"), "I:\\AP\\MAIL.EXE");
    const std::vector<std::uint16_t> seen = t.recorder.messages_of(w);
    // Only the last two messages are compared, so whatever the window got while opening does not
    // matter. The order does: the close has to come before the destroy.
    EXPECT_EQ(std::vector<std::uint16_t>(seen.end() - 2, seen.end()),
              (std::vector<std::uint16_t>{msg::kClose, msg::kDestroy}));
}

TEST(ButtonBar, PressingAButtonSendsItsCommandToTheWindow) {
    test::Terminal t;
    std::vector<std::uint16_t> commands;
    // Set before open_main so that the window's own procedure is this lambda from the start. It
    // notes commands, posts the quit on kDestroy so that run_loop can end, and still passes each
    // message on to the default procedure.
    test::g_main_handler = [&](platform::WindowHandle w, std::uint16_t m, std::uint16_t wp,
                               platform::LParam lp) -> std::uint32_t {
        if (m == msg::kCommand) {
            commands.push_back(wp);
        }
        if (m == msg::kDestroy) {
            svc::post_quit();
        }
        return svc::default_procedure(w, m, wp, lp);
    };
    const platform::WindowHandle w = t.open_main();
    const std::uint16_t bar = svc::make_button_bar(t.instance(), w);
    ASSERT_NE(bar, 0);
    // The 28-byte table: count 1, a 10-byte label, the command 0x4B9.
    std::uint8_t table[28] = {1, 0};
    // In Shift-JIS a half-width katakana takes one byte, so two spaces, four kana and two spaces
    // make 8 bytes. They fill table[2] to table[9], and the last two bytes of the label stay zero.
    const std::string label = platform::to_sjis(u8"  ﾍﾙﾌﾟ  ");
    std::copy(label.begin(), label.end(), table + 2);
    // The command is stored low byte first: 0xB9 at 12 and 0x04 at 13 read as 0x04B9.
    table[12] = 0xB9;
    table[13] = 0x04;
    ASSERT_EQ(svc::fill_button_bar(bar, table), 1);
    bool unknown_refused = false;
    // 0x4B8 is one below the command in the table, so its refusal shows that a click has to match
    // a button. The result goes into a flag that is checked after the loop.
    t.user.steps.push_back([&](terminal::Desk& d) {
        unknown_refused = !d.click(0x4B8);
        return d.click(0x4B9);
    });
    t.user.steps.push_back([](terminal::Desk& d) {
        d.close_main_window();
        return true;
    });
    t.run_loop();
    EXPECT_TRUE(unknown_refused);
    // Exactly one entry also proves that the refused click sent nothing.
    EXPECT_EQ(commands, (std::vector<std::uint16_t>{0x4B9}));
    // A cleared bar has no buttons left to press.
    EXPECT_EQ(svc::fill_button_bar(bar, nullptr), 0); // its window is gone
}

TEST(Help, ShowsTheHelpFileFromTheToolsFolderUntilClosed) {
    test::Terminal t;
    const platform::WindowHandle w = t.open_main();
    const std::string body = platform::to_sjis(u8"使い方\r\n二行目\r\n");
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before help reads it. Binary mode keeps each CR LF as written.
    std::ofstream(t.root() / "D/DATA/ZORVELT/ZORVELT.UHP", std::ios::binary) << body;
    std::string shown;
    // The step has to be queued before the call, because help returns only after the user has
    // closed the screen.
    t.user.steps.push_back([&](terminal::Desk& d) {
        EXPECT_EQ(d.waiting_on(), terminal::WaitKind::Help);
        shown = d.message_box()->text;
        return d.answer(platform::box::kOk);
    });
    EXPECT_EQ(svc::help(w, "ZORVELT.UHP", 1000), 1);
    EXPECT_EQ(shown, body);
    const auto help = t.log.named("help");
    ASSERT_EQ(help.size(), 1U);
    EXPECT_EQ(test::MemoryLog::text(help[0], "file"), "D:\\DATA\\ZORVELT\\ZORVELT.UHP");
    EXPECT_EQ(test::MemoryLog::number(help[0], "topic"), 1000);

    // A missing file says so on the help screen, closed with Esc.
    t.user.steps.push_back([&](terminal::Desk& d) {
        shown = d.message_box()->text;
        d.key(0x1B);
        return true;
    });
    // Here the full path is passed, while the first call gave a bare name that was completed with
    // the tool's folder. The result is 1 even though the file does not exist.
    EXPECT_EQ(svc::help(w, "D:\\DATA\\ZORVELT\\NONE.UHP", 1), 1);
    EXPECT_NE(shown.find("NONE.UHP"), std::string::npos);
    EXPECT_FALSE(t.system->abandoned());
}

TEST(CharacterInput, KeepsTheModeAndAnswersTheBusyQuery) {
    test::Terminal t;
    const platform::WindowHandle w = t.open_main();
    svc::character_input(w, 0x60, 1);
    svc::character_input(w, 0x10, 0x34);
    // The record starts with value 0, so the 0x34 read back can only be what request 0x10 stored
    // before.
    platform::args::CharacterInput saved{w, 0x11, 0};
    platform::call_service(saved);
    EXPECT_EQ(saved.value, 0x34);
    platform::args::CharacterInput busy{w, 0x61, 0};
    platform::call_service(busy);
    EXPECT_EQ(busy.value, 0);
    t.system->set_input_busy(true);
    EXPECT_EQ(svc::character_input(w, 0x61, 0), 1);
    const auto& seen = t.system->input_requests();
    // Queries are logged like settings: 0x60, 0x10, 0x11 and twice 0x61 make five.
    ASSERT_EQ(seen.size(), 5U);
    EXPECT_EQ(seen[0].request, 0x60);
    EXPECT_EQ(seen[1].value, 0x34);
}

TEST(PowerStates, ComeFromTheSettingsAndTheCardPowerFromItsCallback) {
    const struct {
        terminal::CardState card;
        std::uint16_t expected;
    } cards[] = {{terminal::CardState::Ok, 1},
                 {terminal::CardState::Absent, 1},
                 {terminal::CardState::WriteProtected, 1},
                 {terminal::CardState::LowBattery, 0}};
    // Each row gets a fresh terminal, so no card state carries over. No callback is set here, so
    // the answer follows from the settings alone.
    for (const auto& row : cards) {
        SCOPED_TRACE(static_cast<int>(row.card));
        test::Terminal t;
        terminal::Settings s;
        s.card = row.card;
        // The two states differ on purpose: if the services mixed up the fields, 2 and 3 would
        // change places.
        s.power_state = 2;
        s.backup_battery = 3;
        t.system->set_settings(s);
        EXPECT_EQ(svc::card_power(5), row.expected);
        EXPECT_EQ(svc::power_state(), 2);
        EXPECT_EQ(svc::backup_battery_state(), 3);
    }
    test::Terminal t;
    std::uint16_t asked = 0;
    t.system->set_card_power([&](std::uint16_t request) -> std::uint16_t {
        asked = request;
        return 0;
    });
    EXPECT_EQ(svc::card_power(5), 0);
    EXPECT_EQ(asked, 5);
}

} // namespace
