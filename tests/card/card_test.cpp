// The memory card: each state meets file operations on drive A with the
// critical error DOS raises through INT 24h, and service 158's answer.

#include "card/card.h"
#include "dos_test/store_fixture.h"

#include <vector>

namespace dos_test {
namespace {

using terminal::CardState;

// The registers of one INT 24h call as the handler received them: DI the error code, AL the drive
// counted from 0, AH the flags.
struct Raised {
    std::uint16_t di;
    std::uint8_t al;
    std::uint8_t ah;
};
// The handler is a plain function and cannot capture the fixture, so what it records and how it
// answers live in globals.
std::vector<Raised> g_raised;
// What the handler returns in AL: 1 asks DOS to try again; with 0 the failing calls in these tests
// return their error.
std::uint8_t g_answer = 0;
terminal::DosMachine* g_machine = nullptr;

void record_critical(platform::Registers& regs) {
    // Copied before the answer is set, because AL carries the drive on the way in and the answer
    // on the way out.
    g_raised.push_back({regs.di, regs.al(), regs.ah()});
    regs.set_al(g_answer);
    // The state has to change before the handler returns, or the repeated call would meet the same
    // absent card.
    if (g_answer == 1 && g_machine != nullptr) {
        g_machine->set_card_state(CardState::Ok); // the user put the card back
    }
}

class CardTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The globals outlive a single test; without this reset g_machine could still point at the
        // machine of an earlier one.
        g_raised.clear();
        g_answer = 0;
        g_machine = nullptr;
        write_host(host("A") / "DATA" / "DOC.TXT", "doc");
        dos().set_vector(platform::interrupt::kCriticalError, record_critical);
    }
};

TEST_F(CardTest, CardStatesRaiseTheirCriticalErrors) {
    struct Row {
        CardState state;
        bool write;
        int code; // -1: the call works
    };
    const Row rows[] = {
        {CardState::Ok, false, -1},
        {CardState::Ok, true, -1},
        {CardState::Absent, false, 2},
        {CardState::Absent, true, 2},
        {CardState::WriteProtected, false, -1},
        {CardState::WriteProtected, true, 0},
        // Weak batteries only warn (service 158); reads and writes work.
        {CardState::LowBattery, false, -1},
        {CardState::LowBattery, true, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(terminal::card_state_name(row.state)) +
                     (row.write ? " write" : " read"));
        g_raised.clear();
        dos().set_card_state(row.state);
        platform::FileHandle h = 0;
        // Writing is tried by creating a new file and reading by opening the existing one, so a
        // write-protected card passes the second and fails the first.
        const std::uint16_t e = row.write ? dos().create("A:\\DATA\\NEW.TXT", 0, 0, h)
                                          : dos().open("A:\\DATA\\DOC.TXT", 0, h);
        if (row.code < 0) {
            ASSERT_EQ(e, 0);
            EXPECT_EQ(dos().close(h), 0);
            EXPECT_TRUE(g_raised.empty());
            continue;
        }
        // The error returned is the critical code plus 19: write-protected is 0 and gives 19, not
        // ready is 2 and gives 21.
        EXPECT_EQ(e, 19 + row.code);
        ASSERT_EQ(g_raised.size(), 1U);
        EXPECT_EQ(g_raised[0].di, row.code);
        EXPECT_EQ(g_raised[0].al, 0);                // drive A
        EXPECT_EQ(g_raised[0].ah & 0x80, 0);         // a disk
        EXPECT_EQ(g_raised[0].ah & 0x01, row.write); // a write
    }
    // Drive D is never the card.
    dos().set_card_state(CardState::Absent);
    g_raised.clear();
    put("D:\\X.TXT", "x");
    EXPECT_TRUE(g_raised.empty());
}

TEST_F(CardTest, AMissingCardFolderIsNoCardAndNoHandlerJustFails) {
    // The card state is left alone here; the missing host folder by itself must give the same code
    // 2 and error 21 as an absent card.
    fs::remove_all(host("A"));
    platform::FindData data;
    EXPECT_EQ(dos().find_first("A:\\*.*", 0, data), 21);
    ASSERT_EQ(g_raised.size(), 1U);
    EXPECT_EQ(g_raised[0].di, 2);
    dos().set_vector(platform::interrupt::kCriticalError, nullptr);
    platform::DiskFree f;
    // Drives count from 1 in this call, so 1 is A, whereas the handler sees A as 0. With no
    // handler set the error comes straight back.
    EXPECT_EQ(dos().free_space(1, f), 21);
}

TEST_F(CardTest, RetryAnsweredByTheHandlerTriesAgain) {
    g_answer = 1;
    g_machine = &dos();
    dos().set_card_state(CardState::Absent);
    platform::FileHandle h = 0;
    ASSERT_EQ(dos().open("A:\\DATA\\DOC.TXT", 0, h), 0);
    // One entry means the handler was asked once and the second attempt went through.
    EXPECT_EQ(g_raised.size(), 1U);
    EXPECT_EQ(dos().close(h), 0);
}

TEST_F(CardTest, PowerFailureOnCloseAndTheAccessModeRequest) {
    platform::FileHandle h = 0;
    ASSERT_EQ(dos().create("A:\\DATA\\P.TXT", 0, 0, h), 0);
    dos().card_power_failure(terminal::DosCall::Close);
    // Code 9 plus 19 gives 28.
    EXPECT_EQ(dos().close(h), 28);
    ASSERT_EQ(g_raised.size(), 1U);
    EXPECT_EQ(g_raised[0].di, 9);
    EXPECT_EQ(g_raised[0].al, 0);
    // The second byte is the switch: 1 turns the access mode on, 0 turns it off.
    std::uint8_t on[2] = {0, 1};
    EXPECT_EQ(dos().generic_block_request(1, 0x086C, on), 0);
    EXPECT_TRUE(dos().card_access_mode());
    // The same handle closes now, so the failed close left it open and the power failure struck
    // only once.
    EXPECT_EQ(dos().close(h), 0);
    std::uint8_t off[2] = {0, 0};
    EXPECT_EQ(dos().generic_block_request(1, 0x086C, off), 0);
    EXPECT_FALSE(dos().card_access_mode());
    ASSERT_EQ(dos().block_requests().size(), 2U);
    EXPECT_EQ(dos().block_requests()[0].params[1], 1);
    EXPECT_EQ(dos().block_requests()[1].cx, 0x086C);
    EXPECT_NE(dos().generic_block_request(1, 0x0860, on), 0); // other requests are unknown
}

TEST(CardPower, AnswersFromTheCardState) {
    // Of the states checked here only weak batteries answer 0; a missing card still answers 1.
    EXPECT_EQ(terminal::card_power_answer(CardState::Ok, 5), 1);
    EXPECT_EQ(terminal::card_power_answer(CardState::WriteProtected, 5), 1);
    EXPECT_EQ(terminal::card_power_answer(CardState::Absent, 5), 1); // shows as "not ready"
    EXPECT_EQ(terminal::card_power_answer(CardState::LowBattery, 5), 0);
}

} // namespace
} // namespace dos_test
