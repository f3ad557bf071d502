#include "core/job_state.h"
#include "job_store.h"
#include "runner/archiver_job.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct SpaceRow {
    const char* name;
    std::uint16_t direction;
    const char* archiver;
    const char* target;
    std::uint16_t free_a; // clusters left free on A: and D:
    std::uint16_t free_d;
    std::uint16_t expected;
    std::vector<int> messages;
};

// Batch and work file on the archiver's drive; the result on the
// destination's, which also holds the work files when the letters agree.
TEST(WorkSpace, ClusterArithmetic) {
    const char* lha_d = "D:\\DATA\\ZORVELT\\LHA.EXE";
    const char* lha_a = "A:\\DATA\\ZORVELT\\LHA.EXE";
    // Compressing with both paths on D: takes 3 clusters, two for the work files and one for the
    // result: 3 free passes, 2 free gives message 5, and 1 free is already too few for the work
    // files and gives message 11. Extracting passes with 2.
    const SpaceRow rows[] = {
        {"compress, same letter, 3 free", 1, lha_d, "D:\\DATA\\WORK", 50, 3, 1, {}},
        {"compress, same letter, 2 free", 1, lha_d, "D:\\DATA\\WORK", 50, 2, 0, {5}},
        {"compress, work drive 1 free", 1, lha_d, "D:\\DATA\\WORK", 50, 1, 0, {11}},
        {"compress, work on card 1 free", 1, lha_a, "D:\\DATA\\WORK", 1, 50, 0, {10}},
        {"extract, same letter, 2 free", 2, lha_d, "D:\\DATA\\WORK", 50, 2, 1, {}},
        {"extract, same letter, 1 free", 2, lha_d, "D:\\DATA\\WORK", 50, 1, 0, {5}},
        {"compress, other letter, 1 free", 1, lha_d, "A:\\DATA\\WORK", 1, 2, 1, {}},
        {"compress, other letter, card full", 1, lha_d, "A:\\DATA\\WORK", 0, 2, 0, {4}},
    };
    for (const SpaceRow& row : rows) {
        SCOPED_TRACE(row.name);
        job_test::JobStore store;
        store.job(row.direction, core::archiver::kLha, row.archiver, "D:\\DATA\\MAIL", row.target,
                  "ABC.LZH", {"ABC.LZH"});
        store.dos().fill_drive('A', row.free_a);
        store.dos().fill_drive('D', row.free_d);
        EXPECT_EQ(runner::check_work_space(row.direction), row.expected);
        EXPECT_EQ(store.gate.messages(), row.messages);
    }
}

// The archive to extract must be a file of the source folder: an empty
// name (the folder itself would be found) or a subfolder's is refused with
// message 8 before anything runs.
TEST(JobInputs, TheArchiveToExtractIsAFile) {
    struct Row {
        const char* name;
        std::uint16_t expected;
        std::vector<int> messages;
    };
    const Row rows[] = {
        {"ABC.LZH", 1, {}},
        {"", 0, {8}},
        {"SUB", 0, {8}},
        {"NONE.LZH", 0, {8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        job_test::JobStore store;
        store.put("D/DATA/MAIL/ABC.LZH", "archive");
        store.put("D/DATA/MAIL/SUB/INSIDE.TXT", "text");
        store.job(2, core::archiver::kLha, "D:\\DATA\\ZORVELT\\LHA.EXE", "D:\\DATA\\MAIL",
                  "D:\\DATA\\WORK", row.name, {row.name});
        EXPECT_EQ(runner::check_job_inputs(2), row.expected);
        EXPECT_EQ(store.gate.messages(), row.messages);
    }
}

} // namespace
