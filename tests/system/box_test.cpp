// Message boxes: the buttons of each style and the values they answer.

#include "harness.h"
#include "platform/sjis.h"

namespace {

namespace svc = platform::svc;

struct BoxCase {
    std::uint16_t style;
    std::function<bool(terminal::Desk&)> user;
    std::uint16_t expected;
};

bool press(terminal::Desk& desk, std::uint16_t button) {
    return desk.answer(button);
}

TEST(MessageBox, EachStyleAnswersWithTheButtonPressed) {
    const BoxCase cases[] = {
        {platform::box::kStyleOk, [](terminal::Desk& d) { return press(d, 1); }, 1},
        {platform::box::kStyleYesNo, [](terminal::Desk& d) { return press(d, 6); }, 6},
        {platform::box::kStyleYesNo, [](terminal::Desk& d) { return press(d, 7); }, 7},
        {platform::box::kStyleRetryCancel, [](terminal::Desk& d) { return press(d, 4); }, 4},
        {platform::box::kStyleRetryCancel, [](terminal::Desk& d) { return press(d, 2); }, 2},
        // Keys: Enter takes the first button, Esc the last.
        {platform::box::kStyleYesNo,
         [](terminal::Desk& d) {
             d.key(0x1B);
             return true;
         },
         7},
        {platform::box::kStyleRetryCancel,
         [](terminal::Desk& d) {
             d.key(0x0D);
             return true;
         },
         4},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " expecting " << c.expected);
        test::Terminal t;
        const platform::WindowHandle w = t.open_main();
        t.user.steps.push_back(c.user);
        EXPECT_EQ(svc::message_box(w, platform::sjis(u8"上書きしますか？"), c.style), c.expected);
        EXPECT_FALSE(t.system->abandoned());
        const auto boxes = t.log.named("message_box");
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(test::MemoryLog::text(boxes[0], "text"), "上書きしますか？");
        EXPECT_EQ(test::MemoryLog::number(boxes[0], "answer"), c.expected);
    }
}

TEST(MessageBox, ShowsItsLinesAndOnlyItsOwnButtons) {
    test::Terminal t;
    const platform::WindowHandle w = t.open_main();
    bool refused = false;
    std::string shown;
    t.user.steps.push_back([&](terminal::Desk& d) {
        EXPECT_EQ(d.waiting_on(), terminal::WaitKind::MessageBox);
        shown = d.message_box()->text;
        refused = !d.answer(platform::box::kYes) && !d.click(1);
        return d.answer(platform::box::kOk);
    });
    const char* text = platform::sjis(u8"一行目\n二行目");
    EXPECT_EQ(svc::message_box(w, text, platform::box::kStyleOk), platform::box::kOk);
    EXPECT_TRUE(refused);
    EXPECT_EQ(shown, text);
}

TEST(MessageBox, AGivenUpRunAnswersTheNegativeButton) {
    test::Terminal t;
    const platform::WindowHandle w = t.open_main();
    // No step lined up: the user agent stops at once.
    EXPECT_EQ(svc::message_box(w, "?", platform::box::kStyleYesNo), platform::box::kNo);
    EXPECT_TRUE(t.system->abandoned());
    EXPECT_EQ(svc::message_box(w, "?", platform::box::kStyleRetryCancel), platform::box::kCancel);
}

} // namespace
