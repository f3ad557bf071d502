// File handles: text and binary mode, seek and length, attributes that
// survive a new machine, file times, and handles 0-2 as the console.

#include "store_fixture.h"

#include <sys/stat.h>

namespace dos_test {
namespace {

namespace om = platform::open_mode;
constexpr std::uint16_t kTextRead = om::kRead | om::kText;

// Reads a file to its end in pieces of chunk bytes. A full piece may have more behind it, so only
// a short count ends the loop: a file of 6 bytes read by 3 takes a third call that returns 0. This
// relies on a text read filling the buffer after CR LF has shrunk; a piece cut short by
// translation would look like the end and lose the rest.
std::string read_all(terminal::DosMachine& dos, const char* path, std::uint16_t mode,
                     std::uint16_t chunk) {
    platform::FileHandle h = 0;
    EXPECT_EQ(dos.open(path, mode, h), 0) << path;
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        std::uint16_t done = 0;
        EXPECT_EQ(dos.read(h, buffer.data(), chunk, done), 0);
        out.append(buffer.data(), done);
        if (done < chunk) {
            break;
        }
    }
    EXPECT_EQ(dos.close(h), 0);
    return out;
}

TEST_F(StoreTest, TextModeWritesAndReadsCrLf) {
    put("D:\\T.TXT", "a\nb\n\nc", static_cast<std::uint16_t>(om::kWrite | om::kText));
    // Three "\n" grow to CR LF, so 6 characters become 9 bytes on the host.
    EXPECT_EQ(read_host(host("D") / "T.TXT"), "a\r\nb\r\n\r\nc");

    // The pairs lie at offsets 1 and 6, a lone CR at 4 and another as the last byte. The last one
    // has no byte after it to look at, so it must be handed out at the end of the file and not
    // held back.
    write_host(host("D") / "R.TXT", "x\r\ny\rz\r\n\r");
    // With 1 or 2 bytes a read ends right after the CR at offset 1, with 3 it ends after its LF,
    // and 100 takes the whole file in one call.
    for (const std::uint16_t chunk : std::initializer_list<std::uint16_t>{1, 2, 3, 100}) {
        SCOPED_TRACE(chunk);
        // A lone CR stays; CR LF becomes "\n", also where a read splits the pair.
        EXPECT_EQ(read_all(dos(), "D:\\R.TXT", kTextRead, chunk), "x\ny\rz\n\r");
        EXPECT_EQ(read_all(dos(), "D:\\R.TXT", om::kRead, chunk), "x\r\ny\rz\r\n\r");
    }
    // The pair split across the layer's own 4096-byte chunks.
    write_host(host("D") / "BIG.TXT", std::string(4095, 'q') + "\r\n" + "end");
    // The 4095 letters put the CR at offset 4095 and the LF at 4096. The translated text is 4099
    // characters, less than the 5000 asked for, so a single read has to join both chunks.
    EXPECT_EQ(read_all(dos(), "D:\\BIG.TXT", kTextRead, 5000), std::string(4095, 'q') + "\nend");
}

TEST_F(StoreTest, SeekLengthAndModes) {
    put("D:\\F.BIN", "0123456789");
    platform::FileHandle h = 0;
    ASSERT_EQ(dos().open("D:\\F.BIN", om::kReadWrite, h), 0);
    std::uint32_t at = 0;
    // Ten bytes less 3 gives position 7, and the read below goes on from there.
    EXPECT_EQ(dos().seek(h, -3, platform::seek_origin::kEnd, at), 0);
    EXPECT_EQ(at, 7U);
    char c[3] = {};
    std::uint16_t done = 0;
    EXPECT_EQ(dos().read(h, c, 3, done), 0);
    EXPECT_EQ(std::string(c, done), "789");
    // Cutting to 4 drops "456789" for good: growing again to 6 must bring zeros, not the old "45".
    EXPECT_EQ(dos().set_length(h, 4), 0);
    EXPECT_EQ(dos().set_length(h, 6), 0); // extends with zeros
    // A target before the start of the file is refused.
    EXPECT_EQ(dos().seek(h, -1, platform::seek_origin::kStart, at),
              platform::dos_error::kInvalidFunction);
    EXPECT_EQ(dos().close(h), 0);
    // The length is given because the text holds NUL bytes, where a plain literal would end.
    EXPECT_EQ(read_host(host("D") / "F.BIN"), std::string("0123\0\0", 6));

    ASSERT_EQ(dos().open("D:\\F.BIN", om::kRead, h), 0);
    EXPECT_EQ(dos().write(h, "x", 1, done), platform::dos_error::kAccessDenied);
    EXPECT_EQ(dos().close(h), 0);
    EXPECT_EQ(dos().close(h), platform::dos_error::kInvalidHandle);
    // A missing file in a folder that exists and a missing folder have different error codes.
    EXPECT_EQ(dos().open("D:\\NONE.BIN", om::kRead, h), platform::dos_error::kFileNotFound);
    EXPECT_EQ(dos().open("D:\\NO\\NONE.BIN", om::kRead, h), platform::dos_error::kPathNotFound);
    // DOS access codes run from 0 to 2, so 3 is refused though the file is there.
    EXPECT_EQ(dos().open("D:\\F.BIN", 3, h), platform::dos_error::kInvalidAccess);
    // Create truncates.
    put("D:\\F.BIN", "");
    EXPECT_EQ(fs::file_size(host("D") / "F.BIN"), 0U);
    // The refused opens above must not leave a handle behind either.
    EXPECT_EQ(dos().open_file_count(), 0U);
}

// The parameter goes to force_attribute_fallback: false leaves the choice of storage to the
// machine, true forces the side file. Both runs must give the same answers.
class AttributeTest : public StoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AttributeTest, AttributesSurviveANewMachine) {
    dos().force_attribute_fallback(GetParam());
    put("D:\\H.TXT", "h");
    put("D:\\R.TXT", "r");
    EXPECT_EQ(dos().set_attributes("D:\\H.TXT", 0x02 | 0x04), 0);
    EXPECT_EQ(dos().set_attributes("D:\\R.TXT", 0x01), 0);
    // 0x10 marks a folder and cannot be given to a file. The refusal must leave the earlier 0x01
    // in place, which is checked below.
    EXPECT_EQ(dos().set_attributes("D:\\R.TXT", 0x10), platform::dos_error::kAccessDenied);
    // A new machine has nothing in its memory, so the bits read below must come from the host. The
    // fallback switch belongs to the machine and has to be set again.
    m_dos.reset();
    dos().force_attribute_fallback(GetParam());
    std::uint8_t a = 0;
    EXPECT_EQ(dos().get_attributes("D:\\H.TXT", a), 0);
    EXPECT_EQ(a, 0x06);
    EXPECT_EQ(dos().get_attributes("D:\\r.txt", a), 0);
    EXPECT_EQ(a, 0x01);
    platform::FileHandle h = 0;
    // The read-only bit stops both opening for writing and deleting; once it is cleared, the
    // delete goes through.
    EXPECT_EQ(dos().open("D:\\R.TXT", om::kWrite, h), platform::dos_error::kAccessDenied);
    EXPECT_EQ(dos().remove("D:\\R.TXT"), platform::dos_error::kAccessDenied);
    EXPECT_EQ(dos().set_attributes("D:\\R.TXT", 0), 0);
    EXPECT_EQ(dos().remove("D:\\R.TXT"), 0);
    // A rename keeps the bits, a delete drops them.
    EXPECT_EQ(dos().rename("D:\\H.TXT", "D:\\H2.TXT"), 0);
    EXPECT_EQ(dos().get_attributes("D:\\H2.TXT", a), 0);
    EXPECT_EQ(a, 0x06);
    EXPECT_EQ(dos().remove("D:\\H2.TXT"), 0);
    // A new file under the old name must start without bits. A record by name that outlived the
    // delete would give 0x06 here.
    put("D:\\H2.TXT", "again");
    EXPECT_EQ(dos().get_attributes("D:\\H2.TXT", a), 0);
    EXPECT_EQ(a, 0x00);
    // The fallback's side file is no DOS name.
    platform::FindData d;
    // 0x16 asks for hidden, system and folder entries as well, so a side file that had a DOS name
    // would be listed.
    EXPECT_EQ(dos().find_first("D:\\*.*", 0x16, d), 0);
    EXPECT_STREQ(d.name, "H2.TXT");
    EXPECT_EQ(dos().find_next(d), platform::dos_error::kNoMoreFiles);
}

INSTANTIATE_TEST_SUITE_P(XattrAndSideFile, AttributeTest, ::testing::Bool());

TEST_F(StoreTest, FileTimeAndStatus) {
    put("D:\\T.TXT", "12345");
    platform::FileHandle h = 0;
    ASSERT_EQ(dos().open("D:\\T.TXT", om::kReadWrite, h), 0);
    // 2001-02-03 04:05:06
    const std::uint16_t time = (4 << 11) | (5 << 5) | 3;
    // DOS packs years since 1980 above bit 9, the month above bit 5 and the day below: 21, 2 and 3
    // give 10819. The time holds hours, minutes and seconds in steps of two, so its last 3 means 6
    // seconds.
    const std::uint16_t date = ((2001 - 1980) << 9) | (2 << 5) | 3;
    EXPECT_EQ(dos().set_file_time(h, time, date), 0);
    std::uint16_t t = 0;
    std::uint16_t d = 0;
    EXPECT_EQ(dos().get_file_time(h, t, d), 0);
    EXPECT_EQ(t, time);
    EXPECT_EQ(d, date);
    // The time was set through the handle; closing must not replace it with the current time, as
    // the status by path shows.
    EXPECT_EQ(dos().close(h), 0);
    platform::FileStatus st;
    EXPECT_EQ(dos().status("D:\\T.TXT", st), 0);
    EXPECT_EQ(st.size, 5U);
    EXPECT_EQ(st.date, date);
    EXPECT_EQ(st.time, time);
    // The root has no entry in a parent folder, yet it answers as a plain folder.
    EXPECT_EQ(dos().status("D:\\", st), 0);
    EXPECT_EQ(st.attributes, 0x10);
    EXPECT_EQ(dos().status("D:\\NONE", st), platform::dos_error::kFileNotFound);
}

// The handler gets nothing but the registers, so the text is gathered in a global that the test
// clears first.
std::string g_video;
void record_video(platform::Registers& regs) {
    // Video function 0x0E writes the character in AL; other functions are ignored.
    if (regs.ah() == 0x0E) {
        g_video.push_back(static_cast<char>(regs.al()));
    }
}

TEST_F(StoreTest, ConsoleHandlesAndRedirection) {
    g_video.clear();
    dos().set_vector(platform::interrupt::kVideo, record_video);
    std::uint16_t done = 0;
    EXPECT_EQ(dos().write(platform::kStdOut, "hi\r\n", 4, done), 0);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(g_video, "hi\r\n");
    char c = 0;
    EXPECT_EQ(dos().read(platform::kStdIn, &c, 1, done), 0);
    EXPECT_EQ(done, 0); // console input reads as end of file

    // Output to a file through a forced duplicate, then back to the console.
    platform::FileHandle file = 0;
    platform::FileHandle saved = 0;
    ASSERT_EQ(dos().create("D:\\OUT.TXT", 0, 0, file), 0);
    // The console must be saved before standard output is forced onto the file, or there would be
    // nothing to restore it from.
    ASSERT_EQ(dos().duplicate_handle(platform::kStdOut, saved), 0);
    ASSERT_EQ(dos().force_duplicate(file, platform::kStdOut), 0);
    // Standard output still refers to the file, so closing the first handle must not end the
    // writing.
    EXPECT_EQ(dos().close(file), 0);
    EXPECT_EQ(dos().write(platform::kStdOut, "file", 4, done), 0);
    // Forcing the console back drops the last reference to the file, so the open file count below
    // can reach 0.
    ASSERT_EQ(dos().force_duplicate(saved, platform::kStdOut), 0);
    EXPECT_EQ(dos().close(saved), 0);
    EXPECT_EQ(dos().write(platform::kStdOut, "!", 1, done), 0);
    EXPECT_EQ(read_host(host("D") / "OUT.TXT"), "file");
    EXPECT_EQ(g_video, "hi\r\n!");
    EXPECT_EQ(dos().open_file_count(), 0U);

    // NUL swallows, and makes no host file.
    platform::FileHandle nul = 0;
    ASSERT_EQ(dos().open("D:\\NUL", om::kWrite, nul), 0);
    EXPECT_EQ(dos().write(nul, "zzz", 3, done), 0);
    // The device reports the full count though nothing is stored; a smaller one would look like a
    // full disk.
    EXPECT_EQ(done, 3);
    EXPECT_EQ(dos().close(nul), 0);
    EXPECT_FALSE(fs::exists(host("D") / "NUL"));
}

} // namespace
} // namespace dos_test
