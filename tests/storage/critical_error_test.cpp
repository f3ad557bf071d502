// The critical-error hook: what the handler records for each error DOS
// raises, and installing and removing it once only.

#include "card_fixture.h"

namespace storage_test {
namespace {

void other_handler(platform::Registers&) {}

TEST_F(CardCheckTest, HandlerRecordsTheErrorAndAnswersIgnore) {
    struct Row {
        std::uint16_t di;
        std::uint8_t al; // drive
        std::uint8_t ah; // kind
        std::uint16_t stored;
        std::int16_t error_class;
    };
    const Row rows[] = {
        {0, 0, 0x39, 1, 1},    // write-protected
        {2, 0, 0x38, 3, 2},    // not ready
        {8, 3, 0x38, 9, 3},    // sector not found
        {9, 0, 0x3F, 0xFF, 4}, // power failure: code 9 on drive A for a disk
        {9, 3, 0x38, 10, -1},  // code 9 on drive D is no power failure
        {9, 0, 0x80, 10, -1},  // nor for a character device
        {12, 0, 0x38, 13, -1}, // general failure
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.di);
        platform::Registers regs;
        regs.di = row.di;
        regs.set_al(row.al);
        regs.set_ah(row.ah);
        dos().raise_interrupt(platform::interrupt::kCriticalError, regs);
        EXPECT_EQ(regs.al(), 0);
        EXPECT_EQ(storage::storage_state().last_critical_error, row.stored);
        EXPECT_EQ(storage::last_file_error(), row.error_class);
        storage::clear_file_error();
        EXPECT_EQ(storage::last_file_error(), 0);
    }
}

TEST_F(CardCheckTest, HookInstallsAndRemovesOnce) {
    storage::remove_critical_error_hook();
    dos().set_vector(platform::interrupt::kCriticalError, other_handler);
    storage::install_critical_error_hook();
    storage::install_critical_error_hook(); // the saved vector stays the first one
    EXPECT_EQ(dos().get_vector(platform::interrupt::kCriticalError),
              storage::critical_error_handler);
    storage::storage_state().last_critical_error = 3;
    storage::install_critical_error_hook(); // clears what was recorded
    EXPECT_EQ(storage::last_file_error(), 0);
    storage::remove_critical_error_hook();
    EXPECT_EQ(dos().get_vector(platform::interrupt::kCriticalError), other_handler);
    dos().set_vector(platform::interrupt::kCriticalError, nullptr);
    storage::remove_critical_error_hook(); // no effect a second time
    EXPECT_EQ(dos().get_vector(platform::interrupt::kCriticalError), nullptr);
}

} // namespace
} // namespace storage_test
