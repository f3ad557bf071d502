// The card checks on the real DOS machine: power, the probe file, and how
// each failure becomes a message with an optional retry.

#include "card_fixture.h"
#include "storage/card_checks.h"

#include <functional>
#include <set>

namespace storage_test {
namespace {

using platform::Service;
using terminal::CardState;
using terminal::DosCall;
namespace box = platform::box;

// Boils the boxes down to their message numbers in the order shown, so one comparison covers which
// boxes came, how many and in what order. No boxes gives an empty vector.
std::vector<std::uint16_t> numbers(const std::vector<Box>& boxes) {
    std::vector<std::uint16_t> n;
    for (const Box& b : boxes) {
        n.push_back(b.number);
    }
    return n;
}

// Owners and styles as the checks give them: 1 and 3 go to the main window,
// 2 and 19 to the caller's; 2 and 3 ask retry/cancel.
void expect_owners_and_styles(const std::vector<Box>& boxes) {
    // An empty list passes without a check, so callers compare the numbers as well.
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.number);
        // Box 3, for example, must have owner 7 and ask retry/cancel, while box 19 must have owner
        // 9 and offer just OK.
        const bool main = b.number == 1 || b.number == 3;
        EXPECT_EQ(b.owner, main ? kMainWindow : kOwner);
        const bool ask = b.number == 2 || b.number == 3;
        EXPECT_EQ(b.style, ask ? box::kStyleRetryCancel : box::kStyleOk);
    }
}

// Each row causes one failure on a fresh machine, runs the check with the given flags, and
// compares the result, the boxes and what is left on the card.
TEST_F(CardCheckTest, FailureHandlingTable) {
    using Setup = std::function<void(terminal::DosMachine&, const dos_test::fs::path& card)>;
    const Setup weak = [](terminal::DosMachine& d, const dos_test::fs::path&) {
        d.set_card_state(CardState::LowBattery);
    };
    const Setup power_in_create = [](terminal::DosMachine& d, const dos_test::fs::path&) {
        d.card_power_failure(DosCall::Create);
    };
    const Setup no_card = [](terminal::DosMachine& d, const dos_test::fs::path&) {
        d.set_card_state(CardState::Absent);
    };
    const Setup protect = [](terminal::DosMachine& d, const dos_test::fs::path&) {
        d.set_card_state(CardState::WriteProtected);
    };
    // The code is copied into the lambda because the Setup is run long after this call has
    // returned. Code 8 is expected to come back as result 3 and code 12 as 0xFFFF, matching the
    // classes 3 and -1 that the handler test expects for the same codes.
    auto device_error = [](int code) {
        return Setup([code](terminal::DosMachine& d, const dos_test::fs::path&) {
            d.inject_fault(terminal::DosFault{DosCall::Create, 1, true, 31, code, 'A'});
        });
    };
    // Takes numbers 00 to 98, which is 99 files. The rows expect result 5 although 99 is still
    // free, so the check must give up before reaching it.
    const Setup probes_taken = [](terminal::DosMachine&, const dos_test::fs::path& card) {
        for (int i = 0; i < 99; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "~ZVDMY%02d.DMY", i);
            dos_test::write_host(card / name, "");
        }
    };
    struct Row {
        const char* situation;
        Setup setup;
        std::uint16_t flags;
        std::uint16_t result;
        std::vector<std::uint16_t> boxes;
    };
    // The check returns an unsigned 16-bit value, in which -1 reads as 0xFFFF.
    const std::uint16_t kOther = 0xFFFF; // -1
    // The same failure is listed with several flags because they change both the result and the
    // boxes. For the write-protected card, 11 and 9 differ just in the bit worth 2: with it the
    // result is 1 after box 2, without it 0 and no box. With flags 0 an absent card and the device
    // errors give 0 too, but weak batteries, a power failure and used-up names still fail.
    const Row rows[] = {
        {"weak batteries", weak, 15, 4, {1}},
        {"weak batteries", weak, 9, 4, {1}},
        {"weak batteries", weak, 0, 4, {1}},
        {"power failure in creation", power_in_create, 15, 4, {1}},
        {"power failure in creation", power_in_create, 9, 4, {}},
        {"power failure in creation", power_in_create, 0, 4, {1}},
        {"no card", no_card, 15, 2, {3}},
        {"no card", no_card, 9, 2, {3}},
        {"no card", no_card, 0, 0, {}},
        {"write-protected", protect, 15, 1, {2}},
        {"write-protected", protect, 11, 1, {2}},
        {"write-protected", protect, 9, 0, {}}, // the card is accepted
        {"write-protected", protect, 0, 0, {}},
        {"other device error", device_error(12), 15, kOther, {19}},
        {"other device error", device_error(12), 9, kOther, {19}},
        {"other device error", device_error(12), 0, 0, {}},
        {"sector not found", device_error(8), 15, 3, {19}},
        {"sector not found", device_error(8), 9, 3, {19}},
        {"sector not found", device_error(8), 0, 0, {}},
        {"99 probe names taken", probes_taken, 15, 5, {}},
        {"99 probe names taken", probes_taken, 9, 5, {}},
        {"99 probe names taken", probes_taken, 0, 5, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.situation) + ", flags " + std::to_string(row.flags));
        // The framework has already set the fixture up once, so each row takes that down and
        // builds a new one. Otherwise the card state, injected faults, probe files and log of one
        // row would reach the next. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        row.setup(dos(), host("A"));
        // Has to follow SetUp, which makes a new gate with no script. One Cancel ends the
        // retry/cancel boxes 2 and 3 at their first showing; rows without a box leave it unused.
        gate().script(Service::MessageBox, {box::kCancel});
        EXPECT_EQ(storage::check_card_writable(kOwner, row.flags), row.result);
        EXPECT_EQ(numbers(gate().boxes()), row.boxes);
        expect_owners_and_styles(gate().boxes());
        // The check must clear the critical error its probe caused, or the caller would take it
        // for a failure of its own file work.
        EXPECT_EQ(storage::last_file_error(), 0);
        // No probe of the check's own stays behind.
        std::size_t probes = 0;
        for (const auto& e : dos_test::fs::directory_iterator(host("A"))) {
            probes += e.path().filename().string().starts_with("~ZVDMY") ? 1U : 0U;
        }
        // With result 5 the 99 files are those the setup wrote, and the check must not delete
        // them.
        EXPECT_EQ(probes, row.result == 5 ? 99U : 0U);
    }
}

// After Retry on box 3 the check must start over from the power request, not just repeat the
// creation; the log shows "158 5" ahead of each box.
TEST_F(CardCheckTest, RetryAfterMessageThreeAsksForPowerFirst) {
    dos().set_card_state(CardState::Absent);
    gate().script(Service::MessageBox, {box::kRetry, box::kCancel});
    EXPECT_EQ(storage::check_card_writable(kOwner, 15), 2);
    EXPECT_EQ(gate().log(), (std::vector<std::string>{"158 5", "box 3", "158 5", "box 3"}));

    // Retry with the card put back: the probe is made and removed.
    gate().clear_log();
    // The script is given after clear_log because that call drops scripted answers too.
    gate().script(Service::MessageBox, {box::kRetry});
    // The card comes back while the box is being answered, so the next power request already sees
    // it.
    gate().on_answer = [this](std::uint16_t) { dos().set_card_state(CardState::Ok); };
    EXPECT_EQ(storage::check_card_writable(kOwner, 9), 0);
    EXPECT_EQ(gate().log(), (std::vector<std::string>{"158 5", "box 3", "158 5"}));
    // The probe belongs in the root of the card; the DATA directory must stay as the fixture made
    // it.
    EXPECT_TRUE(dos_test::fs::is_empty(host("A") / "DATA"));
    EXPECT_FALSE(dos_test::fs::exists(host("A") / "~ZVDMY00.DMY"));
}

TEST_F(CardCheckTest, RetryAfterMessageTwoTriesTheCreationAgain) {
    dos().set_card_state(CardState::WriteProtected);
    // Two retries and a cancel make three showings of box 2, so the number of retries has no limit
    // of one.
    gate().script(Service::MessageBox, {box::kRetry, box::kRetry, box::kCancel});
    EXPECT_EQ(storage::check_card_writable(kOwner, 15), 1);
    EXPECT_EQ(numbers(gate().boxes()), (std::vector<std::uint16_t>{2, 2, 2}));

    gate().clear_log();
    gate().script(Service::MessageBox, {box::kRetry});
    gate().on_answer = [this](std::uint16_t) { dos().set_card_state(CardState::Ok); };
    // Just one button is scripted. A second box would get answer 0 and show up in the numbers
    // compared below.
    EXPECT_EQ(storage::check_card_writable(kOwner, 15), 0);
    EXPECT_EQ(numbers(gate().boxes()), (std::vector<std::uint16_t>{2}));
}

TEST_F(CardCheckTest, ProbeNumbersPastThoseTaken) {
    dos_test::write_host(host("A") / "~ZVDMY00.DMY", "");
    dos_test::write_host(host("A") / "~ZVDMY01.DMY", "");
    std::vector<std::string> created;
    // Collects the paths as the check passes them to DOS, and just those of Create calls, so other
    // uses of the probe name don't count.
    dos().set_path_observer([&created](const terminal::PathCall& c) {
        if (c.call == DosCall::Create) {
            created.push_back(c.path);
        }
    });
    EXPECT_EQ(storage::check_card_writable(kOwner, 15), 0);
    // Numbers 00 and 01 must be passed over without a Create call for either. The path is compared
    // as given, with its lower-case extension, while the host files have upper-case names.
    EXPECT_EQ(created, (std::vector<std::string>{"A:\\~ZVDMY02.dmy"}));
    std::set<std::string> left;
    for (const auto& e : dos_test::fs::directory_iterator(host("A"))) {
        left.insert(e.path().filename().string());
    }
    // The files that were there before survive and the check's own 02 is gone. DATA comes from the
    // fixture.
    EXPECT_EQ(left, (std::set<std::string>{"DATA", "~ZVDMY00.DMY", "~ZVDMY01.DMY"}));
    EXPECT_TRUE(gate().boxes().empty());
}

TEST_F(CardCheckTest, CardPowerAsksService158WithFive) {
    // Here 1 means the card has power and 0 that it doesn't, the other way round from
    // check_card_writable, where 0 is success.
    EXPECT_EQ(storage::check_card_power(), 1);
    dos().set_card_state(CardState::LowBattery);
    gate().script(Service::MessageBox, {box::kOk});
    EXPECT_EQ(storage::check_card_power(), 0);
    // Both calls ask the service, but just the failing one shows a box.
    EXPECT_EQ(gate().log(), (std::vector<std::string>{"158 5", "158 5", "box 1"}));
}

} // namespace
} // namespace storage_test
