// The tool started by the zorvelt command on a fresh store, headless: its
// window is created, shown and closed by the system, its screens are saved,
// the transcript tells the run, and the e-mail application's requests
// meet the launch checks as the device's would.

#include "tool_run_fixture.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using tool_run_test::events_named;
using tool_run_test::ToolRun;

TEST_F(ToolRun, TheWindowIsShownSavedAndClosedByTheSystem) {
    // The job is cancelled in its first dialog.
    ASSERT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"},
                       "dialog \"圧縮解凍先指定\"\nclick 2\n"),
              4)
        << m_err.str();

    // The main window received create, paint, and at the end close and
    // destroy, in that order.
    std::vector<std::uint16_t> seen;
    for (const terminal::DeliveredMessage& d : m_recorder.log()) {
        if (!d.dialog_procedure &&
            (d.message == 0x01 || d.message == 0x0F || d.message == 0x10 || d.message == 0x02)) {
            if (seen.empty() || seen.back() != d.message) {
                seen.push_back(d.message);
            }
        }
    }
    ASSERT_GE(seen.size(), 4U);
    EXPECT_EQ(seen.front(), 0x01);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 0x0F), seen.end());
    EXPECT_EQ(seen[seen.size() - 2], 0x10);
    EXPECT_EQ(seen.back(), 0x02);

    const auto events = transcript();
    const auto started = events_named(events, "start_program");
    ASSERT_EQ(started.size(), 1U);
    EXPECT_EQ(started[0].at("path"), "I:\\AP\\MAIL.EXE");
    EXPECT_TRUE(events_named(events, "message_box").empty()) << "the launch checks passed";
    const auto screens = events_named(events, "screen");
    ASSERT_FALSE(screens.empty());
    for (const auto& screen : screens) {
        EXPECT_TRUE(fs::exists(screen.at("file").get<std::string>()));
    }
    ASSERT_EQ(events.back().at("event"), "exit");
    EXPECT_EQ(events.back().at("status"), 0) << "the quit message's wParam";
    EXPECT_NE(m_out.str().find("started I:\\AP\\MAIL.EXE"), std::string::npos) << m_out.str();
}

// The e-mail application's requests as the launch checks meet them.
TEST_F(ToolRun, LaunchChecksOfTheMailApplicationsRequests) {
    fs::create_directories(m_store / "A/DATA/CARD");
    std::ofstream(m_store / "D/DATA/MAIL/X.TXT") << "registered\r\n";
    std::ofstream(m_store / "A/DATA/CARD/X.TXT") << "on the card\r\n";
    ASSERT_EQ(run({"--store", m_store.string(), "store", "sync", "D:\\DATA\\MAIL"}), 0);
    ASSERT_EQ(run({"--store", m_store.string(), "store", "sync", "A:\\DATA\\CARD"}), 0);
    std::ofstream(m_store / "D/DATA/MAIL/Y.TXT") << "no record\r\n";

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string answers;
        const char* message; // part of the one message shown; null: none
        const char* linkage; // the linkage file's path
        bool read;           // whether the tool looks at it
        int status;          // cancelled in the dialog, or the start failed
    };
    const Case cases[] = {
        {"registered document",
         {"compress", "--folder", "D:\\DATA\\MAIL", "X.TXT"},
         "dialog \"圧縮解凍先指定\"\nclick 2\n",
         nullptr,
         "D:\\SYS\\MAILLINK.DAT",
         true,
         4},
        // Files the host added are registered before the start: Y.TXT has
        // its record by then, a name of no file has none.
        {"registered before the start",
         {"compress", "--folder", "D:\\DATA\\MAIL", "Y.TXT"},
         "dialog \"圧縮解凍先指定\"\nclick 2\n",
         nullptr,
         "D:\\SYS\\MAILLINK.DAT",
         true,
         4},
        {"document without a record",
         {"compress", "--folder", "D:\\DATA\\MAIL", "GONE.TXT"},
         "box \"文書情報の読み込みに\"\nanswer ok\n",
         "文書情報の読み込みに",
         "D:\\SYS\\MAILLINK.DAT",
         true,
         5},
        {"linkage file on a card with flat batteries",
         {"--card", "low-battery", "compress", "--folder", "A:\\DATA\\CARD", "--linkage",
          "A:\\LINK.DAT", "X.TXT"},
         "box \"電池残量が少ない\"\nanswer ok\n",
         "電池残量が少ない",
         "A:\\LINK.DAT",
         false,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_root / "t.jsonl");
        ASSERT_EQ(run_tool(c.args, c.answers), c.status) << m_err.str();
        const auto events = transcript();
        const auto boxes = events_named(events, "message_box");
        if (c.message == nullptr) {
            EXPECT_TRUE(boxes.empty()) << boxes.front().dump();
        } else {
            ASSERT_EQ(boxes.size(), 1U);
            EXPECT_NE(boxes[0].at("text").get<std::string>().find(c.message), std::string::npos)
                << boxes[0].dump();
        }
        const auto started = events_named(events, "start_program");
        ASSERT_EQ(started.size(), 1U);
        EXPECT_EQ(started[0].at("path"), "I:\\AP\\MAIL.EXE");
        // With flat batteries the tool never looks at the linkage file.
        EXPECT_EQ(std::count(m_paths.begin(), m_paths.end(), c.linkage) > 0, c.read);
    }
    EXPECT_FALSE(fs::exists(m_store / "A/LINK.DAT")) << "removed after the run";
}

TEST_F(ToolRun, AnswersThatDoNotFitGiveThree) {
    EXPECT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "Y.TXT"}, "answer yes\n"), 3);
    EXPECT_NE(m_err.str().find("answers do not fit"), std::string::npos) << m_err.str();
    EXPECT_TRUE(fs::exists(m_root / "screens/mismatch.png"));
    EXPECT_FALSE(fs::exists(m_store / "D/SYS/MAILLINK.DAT")) << "removed after the run";
}

} // namespace
