// Injected faults: a chosen call fails once or from its n-th use on, a
// failed close leaves the handle to be closed again, and the memory arena
// is bounded.

#include "store_fixture.h"

#include <functional>

namespace dos_test {
namespace {

using terminal::DosCall;
using terminal::DosFault;

// Takes each kind of call through both forms of the fault. The fault is set for the second use and
// the call is made four times, so the first passes, the second fails, and the last two tell a
// single fault from a lasting one.
TEST_F(StoreTest, AChosenCallFailsOnceOrFromTheNthOn) {
    put("D:\\F.BIN", "abcdef");
    // Each call, made on an open file (or for open and create, on the name).
    using Call = std::function<std::uint16_t(terminal::DosMachine&, platform::FileHandle)>;
    struct Row {
        DosCall call;
        Call run;
    };
    const Row rows[] = {
        {DosCall::Open,
         [](terminal::DosMachine& d, platform::FileHandle) {
             platform::FileHandle h = 0;
             const std::uint16_t e = d.open("D:\\F.BIN", 0, h);
             // Closes the handle this call opened itself, so that four rounds leave none behind.
             // The handle passed in belongs to the loop below.
             if (e == 0) {
                 d.close(h);
             }
             return e;
         }},
        {DosCall::Create,
         [](terminal::DosMachine& d, platform::FileHandle) {
             platform::FileHandle h = 0;
             const std::uint16_t e = d.create("D:\\G.BIN", 0, 0, h);
             if (e == 0) {
                 d.close(h);
             }
             return e;
         }},
        {DosCall::Read,
         [](terminal::DosMachine& d, platform::FileHandle h) {
             char c;
             std::uint16_t done = 0;
             return d.read(h, &c, 1, done);
         }},
        {DosCall::Write,
         [](terminal::DosMachine& d, platform::FileHandle h) {
             std::uint16_t done = 0;
             return d.write(h, "w", 1, done);
         }},
        {DosCall::Seek,
         [](terminal::DosMachine& d, platform::FileHandle h) {
             std::uint32_t at = 0;
             return d.seek(h, 0, 0, at);
         }},
        {DosCall::SetLength,
         [](terminal::DosMachine& d, platform::FileHandle h) { return d.set_length(h, 3); }},
    };
    for (const Row& row : rows) {
        for (bool repeat : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(row.call)) + (repeat ? " from" : " once"));
            platform::FileHandle h = 0;
            // Opened for reading and writing, as the rows need both, and before the fault is set,
            // so that this open is not counted as a use in the Open row.
            ASSERT_EQ(dos().open("D:\\F.BIN", 2, h), 0);
            dos().inject_fault(DosFault{row.call, 2, repeat, platform::dos_error::kAccessDenied});
            std::vector<std::uint16_t> results;
            for (int i = 0; i < 4; ++i) {
                results.push_back(row.run(dos(), h));
            }
            const std::uint16_t x = platform::dos_error::kAccessDenied;
            EXPECT_EQ(results, repeat ? (std::vector<std::uint16_t>{0, x, x, x})
                                      : (std::vector<std::uint16_t>{0, x, 0, 0}));
            // Cleared before the next round, whose open would otherwise run into a lasting Open
            // fault.
            dos().clear_faults();
            EXPECT_EQ(dos().close(h), 0);
        }
    }
    // A fault bound to a drive leaves the others alone.
    dos().inject_fault(DosFault{DosCall::Create, 1, true, 5, -1, 'A'});
    put("D:\\OK.BIN", "ok");
}

TEST_F(StoreTest, AFailedCloseLeavesTheHandleToCloseAgain) {
    platform::FileHandle h = 0;
    ASSERT_EQ(dos().create("D:\\C.BIN", 0, 0, h), 0);
    // Fails the first close only. The file must still count as open after it, the second close
    // ends it, and the third finds the handle invalid.
    dos().inject_fault(DosFault{DosCall::Close, 1, false, platform::dos_error::kWriteFault});
    EXPECT_EQ(dos().close(h), platform::dos_error::kWriteFault);
    EXPECT_EQ(dos().open_file_count(), 1U);
    EXPECT_EQ(dos().close(h), 0);
    EXPECT_EQ(dos().open_file_count(), 0U);
    EXPECT_EQ(dos().close(h), platform::dos_error::kInvalidHandle);
}

TEST_F(StoreTest, MemoryBlocksComeFromABoundedArena) {
    // 64 paragraphs of 16 bytes are 1024 bytes, so the two blocks of 32 below fill the arena
    // exactly.
    m_settings.memory_bytes = 64U * 16U; // 64 paragraphs
    void* a = nullptr;
    void* b = nullptr;
    void* c = nullptr;
    ASSERT_EQ(dos().allocate(32, a), 0);
    ASSERT_EQ(dos().allocate(32, b), 0);
    EXPECT_EQ(dos().allocate(1, c), platform::dos_error::kInsufficientMemory);
    EXPECT_EQ(c, nullptr);
    // One paragraph more would run into b, which starts right where a ends.
    EXPECT_EQ(dos().resize(a, 33), platform::dos_error::kInsufficientMemory); // b is in the way
    EXPECT_EQ(dos().resize(a, 16), 0);
    ASSERT_EQ(dos().allocate(16, c), 0); // into the freed tail of a
    // a now covers paragraphs 0 to 15, so c starts 16 * 16 = 256 bytes after it.
    EXPECT_EQ(c, static_cast<std::byte*>(a) + 16 * 16);
    EXPECT_EQ(dos().free(b), 0);
    EXPECT_EQ(dos().free(b), platform::dos_error::kInvalidBlock);
    // Only the start of a block can be freed, and an address inside a is refused.
    EXPECT_EQ(dos().free(static_cast<std::byte*>(a) + 1), platform::dos_error::kInvalidBlock);
    // c starts at paragraph 16, and 16 + 48 = 64 takes it to the end of the arena. This works only
    // because b was freed.
    EXPECT_EQ(dos().resize(c, 48), 0); // grows in place into b's room
    dos().exhaust_memory(true);
    void* d = nullptr;
    EXPECT_EQ(dos().allocate(1, d), platform::dos_error::kInsufficientMemory);
    dos().exhaust_memory(false);
    EXPECT_EQ(dos().free(a), 0);
    // With c holding 48 paragraphs, the 16 that a gave back are all that is free, and the request
    // fits them exactly.
    EXPECT_EQ(dos().allocate(16, d), 0);
}

} // namespace
} // namespace dos_test
