// The guarded close and the far blocks, on the real DOS machine.

#include "card_fixture.h"
#include "storage/far_memory.h"
#include "storage/file_guard.h"

namespace storage_test {
namespace {

using terminal::DosCall;

// Leaves the file open and hands its handle to the caller. The text is written without its closing
// NUL, so "kept" is four bytes. The checks are EXPECT ones because ASSERT can't be used in a
// function that returns a value.
platform::FileHandle card_file(terminal::DosMachine& dos, const char* text) {
    platform::FileHandle h = 0;
    EXPECT_EQ(dos.create("A:\\DATA\\G.TXT", 0, 0, h), 0);
    std::uint16_t done = 0;
    EXPECT_EQ(dos.write(h, text, static_cast<std::uint16_t>(std::strlen(text)), done), 0);
    return h;
}

// The card requests and the disk reset belong to the retry alone, so a close that works at once
// must cause none of them.
TEST_F(CardCheckTest, PlainCloseSendsNoCardRequest) {
    storage::close_file_guarded(card_file(dos(), "plain"));
    EXPECT_EQ(dos().open_file_count(), 0U);
    EXPECT_TRUE(dos().block_requests().empty());
    EXPECT_EQ(dos().disk_resets(), 0U);
}

// One failed close must lead to access mode on, a second close, and access mode off again.
TEST_F(CardCheckTest, CloseFailingForCardPowerIsRetriedInAccessMode) {
    const platform::FileHandle h = card_file(dos(), "kept");
    dos().card_power_failure(DosCall::Close);
    storage::close_file_guarded(h);
    // The second close acted on the same, still open file and released it.
    EXPECT_EQ(dos().open_file_count(), 0U);
    // DOS no longer knows the handle, which shows that the file was really released.
    EXPECT_EQ(dos().close(h), platform::dos_error::kInvalidHandle);
    ASSERT_EQ(dos().block_requests().size(), 2U);
    const terminal::BlockRequest& on = dos().block_requests()[0];
    const terminal::BlockRequest& off = dos().block_requests()[1];
    EXPECT_EQ(on.drive, 1);
    EXPECT_EQ(on.cx, 0x086C);
    EXPECT_EQ(on.params[0], 0);
    // The two requests differ here: 1 switches the mode on and 0 switches it off.
    EXPECT_EQ(on.params[1], 1);
    EXPECT_EQ(off.params[1], 0);
    EXPECT_EQ(dos().disk_resets(), 1U);
    EXPECT_FALSE(dos().card_access_mode());
    // The text written before the failed close must still reach the card.
    EXPECT_EQ(dos_test::read_host(host("A") / "DATA" / "G.TXT"), "kept");
}

TEST_F(CardCheckTest, CloseFailingOtherwiseIsNotRetried) {
    const platform::FileHandle h = card_file(dos(), "x");
    dos().inject_fault(terminal::DosFault{DosCall::Close, 1, false, 31, 12, 'A'});
    storage::close_file_guarded(h);
    EXPECT_TRUE(dos().block_requests().empty());
    // The guarded close gives up after this error, so the file is still open and the close below
    // can succeed.
    EXPECT_EQ(dos().open_file_count(), 1U);
    EXPECT_EQ(dos().close(h), 0);
}

TEST_F(CardCheckTest, FarBlocksAreReleasedOnceAndCleared) {
    void* block = storage::allocate_far_block(1000);
    ASSERT_NE(block, nullptr);
    // Takes the address of the pointer so that it can null the caller's own copy, which makes a
    // second release harmless.
    storage::release_far_block(&block);
    EXPECT_EQ(block, nullptr);
    storage::release_far_block(&block); // a null pointer: nothing happens
    EXPECT_EQ(block, nullptr);

    auto* typed = static_cast<std::uint32_t*>(storage::allocate_far_block(16));
    ASSERT_NE(typed, nullptr);
    storage::release_far_block(&typed);
    EXPECT_EQ(typed, nullptr);
    // The pointer is null by now. DOS answers it with an error, whereas the release above just
    // passes over it.
    EXPECT_EQ(dos().free(block), platform::dos_error::kInvalidBlock);

    dos().exhaust_memory(true);
    EXPECT_EQ(storage::allocate_far_block(16), nullptr);
    dos().exhaust_memory(false);
    EXPECT_EQ(storage::allocate_far_block(0), nullptr);
    // DOS counts a block in 16-byte paragraphs with a 16-bit number. This size is 65536
    // paragraphs, one more than the largest count, 65535.
    EXPECT_EQ(storage::allocate_far_block(0x10000U * 16U), nullptr); // past one DOS block
}

} // namespace
} // namespace storage_test
