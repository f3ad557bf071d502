// Decompress jobs: an archive made by a real archiver is extracted into the
// folder the user chooses, every extracted file becomes a document there,
// and the result box names the archive and the destination.

#include "job_run.h"

#include <fstream>

namespace jobs_test {
namespace {

class DecompressJob : public JobRun {};

// `utf8` in Shift-JIS, padded with blanks to `bytes`.
std::string padded(std::string_view utf8, std::size_t bytes) {
    std::string text = sj(utf8);
    text.resize(std::max(text.size(), bytes), ' ');
    return text;
}

TEST_F(DecompressJob, ExtractsRegistersAndReportsWhereTheFilesWent) {
    struct Case {
        const char* destination; // host folder under the store
        std::string choose;      // answers in the destination dialog
        const char* third_line;
    };
    const Case cases[] = {
        {"D/DATA/受信BOX", "select 0xA90 \"[受信BOX]\"\n", "解凍先：[本体]－受信BOX"},
        {"A/DATA/CARD", "click 0xA91\nselect 0xA90 \"[CARD]\"\n", "解凍先：[カード]－CARD"},
    };
    put("A/DATA/CARD/KEEP.TXT", "kept");
    ASSERT_EQ(zorvelt({"store", "sync", "A:\\DATA\\CARD"}), 0) << m_err;
    // An archive made by the DOS archiver itself, registered in the folder.
    fs::copy_file(ZORVELT_FIXTURES_DIR "/lzh/lha213/lh5.lzh", at("D/DATA/MAIL/GPL.LZH"));
    ASSERT_EQ(zorvelt({"store", "sync", "D:\\DATA\\MAIL"}), 0) << m_err;
    std::string expected_file;
    ASSERT_EQ(
        host_command("bsdtar -xOf '" + at("D/DATA/MAIL/GPL.LZH").string() + "'", &expected_file),
        0);
    ASSERT_FALSE(expected_file.empty());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const std::string answers = "dialog \"圧縮解凍先指定\"\n" + c.choose +
                                    "click 1\nkey enter\n"
                                    "box \"正常に終了しました\"\nanswer ok\n";
        ASSERT_EQ(zorvelt({"decompress", "--folder", "D:\\DATA\\MAIL", "GPL.LZH"}, answers), 0)
            << m_err << m_out;
        EXPECT_EQ(program_runs("D:\\DATA\\ZORVELT\\LHA.EXE"), 1U);

        // Line two fills 27 bytes; line three the 27 after the line feed.
        const std::string text = sj("正常に終了しました。\n") + padded("ファイル名：GPL.LZH", 27) +
                                 "\n" + padded(c.third_line, 27);
        const std::vector<std::string> shown = boxes();
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(sj(shown[0]), text);

        EXPECT_EQ(read(std::string(c.destination) + "/GPL-2"), expected_file);
        EXPECT_EQ(record_of(c.destination, "GPL-2").substr(0, 6), std::string("GPL-2\0", 6));
    }
    EXPECT_FALSE(record_of("A/DATA/CARD", "KEEP.TXT").empty());
}

TEST_F(DecompressJob, FilesTheFolderCannotRegisterAreCounted) {
    // Mended: 2000 members registered 500 and the success box showed. The
    // store's word for a full folder (message 33) is followed by the count
    // of the files left without a record, and no success box shows. With
    // 20,000 members the store's working lists once ran out of memory
    // (message 31), and every later synchronisation of the folder failed.
    for (const int count : {2000, 20000}) {
        SCOPED_TRACE(count);
        const fs::path members = m_root / ("members" + std::to_string(count));
        fs::create_directories(members);
        for (int i = 0; i < count; ++i) {
            std::ofstream(members / ("M" + std::to_string(10000 + i) + ".TXT")) << i;
        }
        // A fresh store for each, with room on the main unit for the members.
        m_store = m_root / ("store" + std::to_string(count));
        ASSERT_EQ(zorvelt({"store", "init", m_store.string(), "--main-unit-size", "64M"}), 0)
            << m_err;
        const fs::path zip = at("D/DATA/MAIL/MANY.ZIP");
        ASSERT_EQ(
            host_command("cd '" + members.string() + "' && zip -q -0 '" + zip.string() + "' *"), 0);
        ASSERT_EQ(zorvelt({"store", "sync", "D:\\DATA\\MAIL"}), 0) << m_err;
        put("D/DATA/ZORVELT/ZORVELT.INI", "[EXENAME]\r\nMELT=\"PKUNZIP.EXE\"\r\n");
        const std::string answers = "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[受信BOX]\"\n"
                                    "click 1\nkey enter\nbox \"これ以上\"\nanswer ok\n";
        ASSERT_EQ(zorvelt({"decompress", "--folder", "D:\\DATA\\MAIL", "MANY.ZIP"}, answers), 5)
            << m_err << m_out;
        const std::string left = std::to_string(count - 500);
        EXPECT_EQ(boxes(), std::vector<std::string>{"このフォルダにはこれ以上の\nファイルを登録でき"
                                                    "ません。\n（未登録のファイル：" +
                                                    left + "件）"});
        EXPECT_NE(m_err.find("the tool showed message 33"), std::string::npos) << m_err;
        EXPECT_EQ(record_count("D/DATA/受信BOX"), 500U);
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(at("D/DATA/受信BOX"))) {
            files += entry.path().extension() == ".TXT" ? 1U : 0U;
        }
        EXPECT_EQ(files, static_cast<std::size_t>(count));
        // The folder still synchronises: full, with the files left out named.
        EXPECT_EQ(zorvelt({"store", "sync", "D:\\DATA\\受信BOX"}), 5);
        EXPECT_NE(m_err.find(left + " files in D:\\DATA\\受信BOX not registered"),
                  std::string::npos)
            << m_err;
    }
}

} // namespace
} // namespace jobs_test
