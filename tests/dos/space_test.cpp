// Free space in clusters of the configured capacity, kept up to date by
// the calls that change it, and a full drive that takes what fits.

#include "store_fixture.h"

namespace dos_test {
namespace {

TEST_F(StoreTest, FreeSpaceCountsClustersOfTheDriveFolder) {
    m_settings.drive_d = terminal::DriveGeometry{100U * 2048U, 2048, 512};
    write_host(host("D") / "ONE.BIN", std::string(1, 'x'));         // 1 cluster
    write_host(host("D") / "FULL.BIN", std::string(2048, 'x'));     // 1
    write_host(host("D") / "MORE.BIN", std::string(2049, 'x'));     // 2
    write_host(host("D") / "EMPTY.BIN", "");                        // 0
    write_host(host("D") / "SUB" / "IN.BIN", std::string(10, 'x')); // 1 + the folder's 1
    write_host(host("D") / "toolongname.bin", std::string(1, 'x')); // counted though unseen

    platform::DiskFree f;
    ASSERT_EQ(dos().free_space(4, f), 0);
    EXPECT_EQ(f.total_clusters, 100);
    EXPECT_EQ(f.available_clusters, 100 - 7);
    EXPECT_EQ(f.sectors_per_cluster, 4);
    EXPECT_EQ(f.bytes_per_sector, 512);

    put("D:\\NEW.BIN", std::string(4097, 'n')); // 3 more
    ASSERT_EQ(dos().free_space(4, f), 0);
    EXPECT_EQ(f.available_clusters, 100 - 10);
    EXPECT_EQ(dos().remove("D:\\MORE.BIN"), 0);
    EXPECT_EQ(dos().make_directory("D:\\NEWDIR"), 0);
    ASSERT_EQ(dos().free_space(4, f), 0);
    EXPECT_EQ(f.available_clusters, 100 - 9);
    ASSERT_EQ(dos().remove_directory("D:\\SUB"), platform::dos_error::kAccessDenied);
    EXPECT_EQ(dos().free_space(0, f), 0); // the current drive is D
    EXPECT_EQ(f.available_clusters, 100 - 9);
    EXPECT_EQ(dos().free_space(2, f), platform::dos_error::kInvalidDrive);
}

TEST_F(StoreTest, AFullDriveTakesWhatFits) {
    put("D:\\HALF.BIN", std::string(1000, 'h'));
    dos().fill_drive('D', 1);
    platform::DiskFree f;
    ASSERT_EQ(dos().free_space(4, f), 0);
    EXPECT_EQ(f.available_clusters, 1);

    platform::FileHandle h = 0;
    ASSERT_EQ(dos().open("D:\\HALF.BIN", 2, h), 0);
    std::uint32_t at = 0;
    ASSERT_EQ(dos().seek(h, 0, platform::seek_origin::kEnd, at), 0);
    // The file's own cluster has 1048 bytes left, the one free cluster 2048.
    const std::string big(5000, 'b');
    std::uint16_t done = 0;
    EXPECT_EQ(dos().write(h, big.data(), 5000, done), 0);
    EXPECT_EQ(done, 1048 + 2048);
    EXPECT_EQ(dos().write(h, "x", 1, done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(dos().set_length(h, 5000), platform::dos_error::kWriteFault);
    EXPECT_EQ(dos().close(h), 0);
    EXPECT_EQ(fs::file_size(host("D") / "HALF.BIN"), 4096U);
    EXPECT_EQ(dos().make_directory("D:\\DIR"), platform::dos_error::kAccessDenied);
    ASSERT_EQ(dos().free_space(4, f), 0);
    EXPECT_EQ(f.available_clusters, 0);

    // Text mode reports the source bytes that were written whole.
    dos().unfill_drive('D');
    put("D:\\T.TXT", std::string(2047, 't'));
    dos().fill_drive('D', 0);
    ASSERT_EQ(dos().open("D:\\T.TXT", 2 | platform::open_mode::kText, h), 0);
    ASSERT_EQ(dos().seek(h, 0, platform::seek_origin::kEnd, at), 0);
    EXPECT_EQ(dos().write(h, "\n", 1, done), 0);
    EXPECT_EQ(done, 0); // CR fits, LF does not: "\n" is not written whole
    EXPECT_EQ(dos().close(h), 0);
}

// Two handles on one file: what one writes, the other reads, measures and
// counts as taken, so neither claims a cluster the other already holds.
TEST_F(StoreTest, TwoHandlesOnOneFileSeeEachOthersWrites) {
    put("D:\\HALF.BIN", std::string(1000, 'h'));
    dos().fill_drive('D', 1);
    platform::FileHandle a = 0;
    platform::FileHandle b = 0;
    ASSERT_EQ(dos().open("D:\\HALF.BIN", 2, a), 0);
    ASSERT_EQ(dos().open("D:\\HALF.BIN", 2, b), 0);
    std::uint32_t at = 0;
    std::uint16_t done = 0;
    ASSERT_EQ(dos().seek(a, 0, platform::seek_origin::kEnd, at), 0);
    EXPECT_EQ(dos().write(a, std::string(2000, 'a').data(), 2000, done), 0);
    EXPECT_EQ(done, 2000); // into the one free cluster

    ASSERT_EQ(dos().seek(b, 2990, platform::seek_origin::kStart, at), 0);
    char tail[20] = {};
    EXPECT_EQ(dos().read(b, tail, sizeof tail, done), 0);
    EXPECT_EQ(std::string(tail, done), std::string(10, 'a'));
    ASSERT_EQ(dos().seek(b, 0, platform::seek_origin::kEnd, at), 0);
    EXPECT_EQ(at, 3000U);
    // The rest of the second cluster is the file's own; past it nothing is free.
    EXPECT_EQ(dos().write(b, std::string(1200, 'b').data(), 1200, done), 0);
    EXPECT_EQ(done, 1096);
    ASSERT_EQ(dos().seek(a, 0, platform::seek_origin::kEnd, at), 0);
    EXPECT_EQ(at, 4096U);
    EXPECT_EQ(dos().write(a, "x", 1, done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(dos().close(a), 0);
    EXPECT_EQ(dos().close(b), 0);
    EXPECT_EQ(read_host(host("D") / "HALF.BIN"),
              std::string(1000, 'h') + std::string(2000, 'a') + std::string(1096, 'b'));
    platform::DiskFree f;
    ASSERT_EQ(dos().free_space(4, f), 0);
    EXPECT_EQ(f.available_clusters, 0);
}

} // namespace
} // namespace dos_test
