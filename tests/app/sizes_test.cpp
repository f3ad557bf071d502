// One rule for every size on the command line.

#include "sizes.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using app::HostSize;

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

TEST(Sizes, ReadOneRuleForEveryOption) {
    struct Row {
        const char* text;
        bool size;           // read as a size at all
        std::uint64_t bytes; // when it is one (and not host)
        bool host;
    };
    const Row rows[] = {
        {"512", true, 512, false},
        {"0", true, 0, false}, // each option's range says whether it will do
        {"2048K", true, 2U << 20, false},
        {"4k", true, 4U << 10, false},
        {"4M", true, 4U << 20, false},
        {"4m", true, 4U << 20, false},
        {"1G", true, 1U << 30, false},
        {"3g", true, 3ULL << 30, false},
        {"1474560", true, 1474560, false},
        {"0000000000004M", true, 4U << 20, false}, // 13 digits and more are digits too
        {"host", true, 0, true},
        {"99999999999999999999", true, kLargest, false}, // past 64 bits: the largest
        {"17179869184G", true, kLargest, false},         // 2^34 G = 2^64 bytes
        {"17179869183G", true, 17179869183ULL << 30, false},
        {"", false, 0, false},
        {"K", false, 0, false},
        {"G", false, 0, false},
        {"-4M", false, 0, false},
        {"+4M", false, 0, false},
        {" 4M", false, 0, false},
        {"4M ", false, 0, false},
        {"4.5M", false, 0, false},
        {"4MB", false, 0, false},
        {"4T", false, 0, false},
        {"12X", false, 0, false},
        {"0x10", false, 0, false},
        {"HOST", false, 0, false},
        {"hostK", false, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        for (const HostSize host : {HostSize::Allowed, HostSize::Refused}) {
            std::string error;
            const std::optional<app::Size> size = app::parse_size(row.text, host, error);
            const bool expected = row.size && (!row.host || host == HostSize::Allowed);
            ASSERT_EQ(size.has_value(), expected) << error;
            if (!size) {
                // One wording, naming what a size is and what was given.
                EXPECT_EQ(error, std::string("a size is bytes with an optional K, M or G") +
                                     (host == HostSize::Allowed ? ", or host" : "") + "; not \"" +
                                     row.text + "\"");
                continue;
            }
            EXPECT_EQ(size->host, row.host);
            EXPECT_EQ(size->bytes, row.bytes);
        }
    }
}

} // namespace
