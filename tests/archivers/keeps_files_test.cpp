// Nothing a folder holds is lost to an archiver: an extraction never
// replaces a file or writes the document store's own names, every member
// gets a file of its own or the run fails, and a compression that fails
// leaves no new archive. Archives come from Debian's tools where they can
// make them (zip through python, uuencode) and judge what was made.

#include "archivers/extractor.h"
#include "program_fixture.h"

#include <set>

namespace programs_test {
namespace {

struct Member {
    std::string name; // as the archive holds it
    Bytes bytes;
    int year = 2030; // zip members: newer than any file of the test
};
using Members = std::vector<Member>;

enum class Kind { Lzh, Zip, Uu };

const char* kind_name(Kind kind) {
    return kind == Kind::Lzh ? "LHA e" : kind == Kind::Zip ? "PKUNZIP -dn" : "UUDX -O";
}

class KeepsFiles : public ProgramTest {
protected:
    // D:\DATA\MAIL\IN.LZH, IN.ZIP or IN.UUE holding `members`.
    std::string make_archive(Kind kind, const Members& members) {
        const std::string name = kind == Kind::Lzh   ? "IN.LZH"
                                 : kind == Kind::Zip ? "IN.ZIP"
                                                     : "IN.UUE";
        const fs::path path = mail() / name;
        const fs::path scratch = m_base / "members";
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        fs::create_directories(mail());
        if (kind == Kind::Lzh) {
            Bytes archive;
            for (const Member& m : members) {
                add_stored(archive, m.name, m.bytes);
            }
            archive.push_back(0);
            write_host(path, archive);
            return name;
        }
        std::string script = "import zipfile, sys\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
        fs::remove(path);
        for (std::size_t i = 0; i < members.size(); ++i) {
            const fs::path file = scratch / std::to_string(i);
            write_host(file, members[i].bytes);
            if (kind == Kind::Zip) {
                script += "z.writestr(zipfile.ZipInfo('" + members[i].name + "', (" +
                          std::to_string(members[i].year) + ", 1, 1, 0, 0, 0)), open('" +
                          file.string() + "', 'rb').read())\n";
            } else {
                EXPECT_EQ(host("uuencode '" + file.string() + "' '" + members[i].name + "' >> " +
                               path.string()),
                          0);
            }
        }
        if (kind == Kind::Zip) {
            script += "z.close()\n";
            write_host(scratch / "make.py", text_of(script));
            EXPECT_EQ(host("python3 " + (scratch / "make.py").string() + " " + path.string()), 0);
        }
        fs::remove_all(scratch);
        return name;
    }

    // Extracts D:\DATA\MAIL\<archive> into D:\DATA\MAIL itself.
    int extract(Kind kind, const std::string& archive) {
        g_console.clear();
        switch (kind) {
        case Kind::Lzh:
            return run("LHA", "e  D:\\DATA\\MAIL\\" + archive + " D:\\DATA\\MAIL\\");
        case Kind::Zip:
            m_dos->set_current_drive(3);
            m_dos->change_directory("D:\\DATA\\MAIL");
            return run("PKUNZIP", "-dn  " + archive + " D:\\DATA\\MAIL\\");
        case Kind::Uu:
            return run("UUDX", "-O   D:\\DATA\\MAIL D:\\DATA\\MAIL\\" + archive);
        }
        return -1;
    }

    static std::size_t count_of(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    }
};

// Into the folder that holds them: every file that was there is unchanged,
// the store's own names are skipped, a taken name gives a new one, and what
// is already there is not copied again, by all three extractors alike.
TEST_F(KeepsFiles, NoExtractorReplacesAFileOrWritesTheStoresOwnNames) {
    const Bytes big = random_bytes(300000, 1); // above the in-memory limit
    for (const Kind kind : {Kind::Lzh, Kind::Zip, Kind::Uu}) {
        SCOPED_TRACE(kind_name(kind));
        fs::remove_all(mail());
        const char* own = kind == Kind::Lzh ? "IN.LZH" : kind == Kind::Zip ? "IN.ZIP" : "IN.UUE";
        const std::string own_renamed = kind == Kind::Lzh   ? "IN~1.LZH"
                                        : kind == Kind::Zip ? "IN~1.ZIP"
                                                            : "IN~1.UUE";
        const Members members = {
            {"NOTE.TXT", text_of("the sender's note")}, {"SAME.TXT", text_of("the same bytes")},
            {"DIRINFO.SYS", text_of("garbage")},        {"DATAINFO.SYS", text_of("garbage")},
            {"adrinfo.sys", text_of("garbage")},        {"Y.ADR", text_of("garbage")},
            {"CONTRL.FIL", text_of("garbage")},         {"^WTEMP", text_of("garbage")},
            {own, text_of("an inner archive")},         {"BIG.BIN", big},
            {"OTHER.BIN", random_bytes(300000, 3)},     {"FRESH.TXT", text_of("new here")},
        };
        write_host(mail() / "NOTE.TXT", text_of("edited here"));
        write_host(mail() / "SAME.TXT", text_of("the same bytes"));
        write_host(mail() / "DIRINFO.SYS", text_of(std::string("AFCH\0\0\0\0", 8)));
        write_host(mail() / "ADRINFO.SYS", text_of(std::string("AFCR\0\0\0\0", 8)));
        write_host(mail() / "X.ADR", text_of("an address"));
        write_host(mail() / "BIG.BIN", big);
        write_host(mail() / "OTHER.BIN", random_bytes(300000, 2));
        make_archive(kind, members);
        const std::map<std::string, Bytes> before = files_below(mail());

        EXPECT_EQ(extract(kind, own), 0) << g_console;
        std::map<std::string, Bytes> expected = before;
        expected["NOTE~1.TXT"] = text_of("the sender's note");
        expected[own_renamed] = text_of("an inner archive");
        expected["OTHER~1.BIN"] = random_bytes(300000, 3);
        expected["FRESH.TXT"] = text_of("new here");
        const std::map<std::string, Bytes> after = files_below(mail());
        EXPECT_EQ(after, expected) << g_console;

        // Each row says what became of its member; the summary counts them.
        // A row of its own begins with a blank: the console folds rows that
        // begin with the same letter into one.
        for (const char* row :
             {"DIRINFO.SYS", "DATAINFO.SYS", "ADRINFO.SYS", "Y.ADR", "CONTRL.FIL", "^WTEMP"}) {
            EXPECT_NE(g_console.find("\n  " + std::string(row) + " "), std::string::npos) << row;
        }
        EXPECT_EQ(count_of(g_console, "a name the document store keeps for itself, skipped"), 6U)
            << g_console;
        EXPECT_NE(g_console.find("as NOTE~1.TXT (the name was taken)"), std::string::npos)
            << g_console;
        EXPECT_EQ(count_of(g_console, "already there, skipped"), 2U) << g_console;
        const std::string verb = kind == Kind::Uu ? "decoded" : "extracted";
        EXPECT_NE(g_console.find("4 file(s) " + verb + ", 3 of them under new names, 8 skipped"),
                  std::string::npos)
            << g_console;

        // Again: everything is there already, nothing new is made.
        EXPECT_EQ(extract(kind, own), 0) << g_console;
        EXPECT_EQ(files_below(mail()), after) << g_console;
        EXPECT_NE(g_console.find("0 file(s) " + verb + ", 12 skipped"), std::string::npos)
            << g_console;
        EXPECT_NE(g_console.find("already there as NOTE~1.TXT, skipped"), std::string::npos)
            << g_console;
    }
}

// Every member gets a file of its own, however many names reduce to one.
TEST_F(KeepsFiles, ElevenHundredMembersOfOneDosNameEachGetAFile) {
    Bytes archive;
    std::set<Bytes> contents;
    for (int i = 0; i < 1100; ++i) {
        const Bytes bytes = text_of("member " + std::to_string(i));
        add_stored(archive, "longname" + std::to_string(10000 + i) + ".txt", bytes);
        contents.insert(bytes);
    }
    archive.push_back(0);
    write_host(mail() / "MANY.LZH", archive);
    EXPECT_EQ(run("LHA", "e  D:\\DATA\\MAIL\\MANY.LZH A:\\DATA\\WORK\\"), 0);
    const std::map<std::string, Bytes> files = files_below(work());
    EXPECT_EQ(files.size(), 1100U);
    std::set<Bytes> got;
    for (const auto& [name, bytes] : files) {
        got.insert(bytes);
    }
    EXPECT_EQ(got, contents);
    const std::pair<const char*, int> names[] = {{"LONGNAME.TXT", 0},    {"LONGNA~1.TXT", 1},
                                                 {"LONGN~10.TXT", 10},   {"LONG~999.TXT", 999},
                                                 {"LON~1000.TXT", 1000}, {"LON~1099.TXT", 1099}};
    for (const auto& [name, member] : names) {
        SCOPED_TRACE(name);
        const auto it = files.find(name);
        ASSERT_NE(it, files.end());
        EXPECT_EQ(it->second, text_of("member " + std::to_string(member)));
    }
    EXPECT_NE(g_console.find("1100 file(s) extracted, 1099 of them under new names"),
              std::string::npos);
}

// Temporary names collide with no member, no file and no other temporary.
TEST_F(KeepsFiles, AMemberNamedLikeATemporaryFileKeepsItsBytes) {
    const Members members = {
        {"BIG1.BIN", random_bytes(300000, 11)},
        {"ZVTMP000.$$$", text_of("a member with a temporary's name")},
        {"BIG2.BIN", random_bytes(300000, 12)},
        {"ZVTMP001.$$$", random_bytes(300000, 13)},
        {"BIG3.BIN", random_bytes(300000, 14)},
    };
    for (const Kind kind : {Kind::Lzh, Kind::Zip}) {
        SCOPED_TRACE(kind_name(kind));
        fs::remove_all(mail());
        write_host(mail() / "ZVTMP002.$$$", text_of("a file of the folder"));
        const std::string archive = make_archive(kind, members);
        EXPECT_EQ(extract(kind, archive), 0) << g_console;
        std::map<std::string, Bytes> expected = {{archive, read_host(mail() / archive)},
                                                 {"ZVTMP002.$$$", text_of("a file of the folder")}};
        for (const Member& m : members) {
            expected[m.name] = m.bytes;
        }
        EXPECT_EQ(files_below(mail()), expected) << g_console;
    }
}

// With folders kept, the store's names are kept out at every level, and a
// folder the run made is as taken as any file.
TEST_F(KeepsFiles, FoldersOfMembersFollowTheSameRules) {
    make_archive(Kind::Zip, {{"SUB/X.TXT", text_of("in a folder")},
                             {"SUB", text_of("a file named like the folder")},
                             {"DIRINFO.SYS/INNER.TXT", text_of("under a store name")},
                             {"DEEP/ADRINFO.SYS", text_of("garbage")}});
    EXPECT_EQ(extract(Kind::Zip, "IN.ZIP"), 0) << g_console;
    EXPECT_EQ(files_below(mail()),
              (std::map<std::string, Bytes>{{"IN.ZIP", read_host(mail() / "IN.ZIP")},
                                            {"SUB/X.TXT", text_of("in a folder")},
                                            {"SUB~1", text_of("a file named like the folder")}}));
    EXPECT_FALSE(fs::exists(mail() / "DIRINFO.SYS"));
    EXPECT_FALSE(fs::exists(mail() / "DEEP"));
    EXPECT_NE(g_console.find("2 file(s) extracted, 1 of them under new names, 2 skipped"),
              std::string::npos)
        << g_console;
}

// A name given twice in one encoded text, in either case, is two members.
TEST_F(KeepsFiles, UudxWritingOneNameTwiceKeepsBothOrOne) {
    struct Row {
        const char* second; // the bytes of same.txt
        std::map<std::string, Bytes> left;
    };
    const Row rows[] = {
        {"other", {{"SAME.TXT", text_of("first")}, {"SAME~1.TXT", text_of("other")}}},
        {"first", {{"SAME.TXT", text_of("first")}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.second);
        fs::remove_all(mail());
        make_archive(Kind::Uu, {{"SAME.TXT", text_of("first")}, {"same.txt", text_of(r.second)}});
        EXPECT_EQ(extract(Kind::Uu, "IN.UUE"), 0) << g_console;
        std::map<std::string, Bytes> expected = r.left;
        expected["IN.UUE"] = read_host(mail() / "IN.UUE");
        EXPECT_EQ(files_below(mail()), expected) << g_console;
    }
}

// -n still leaves out a member no newer than the file; a newer one no
// longer replaces it.
TEST_F(KeepsFiles, PkunzipNewerOnlySkipsOlderMembersAndKeepsTheFileForNewerOnes) {
    write_host(mail() / "OLDER.TXT", text_of("mine"));
    write_host(mail() / "NEWER.TXT", text_of("mine too"));
    make_archive(Kind::Zip, {{"OLDER.TXT", text_of("theirs, 2000"), 2000},
                             {"NEWER.TXT", text_of("theirs, 2030"), 2030}});
    EXPECT_EQ(extract(Kind::Zip, "IN.ZIP"), 0) << g_console;
    EXPECT_EQ(files_below(mail()),
              (std::map<std::string, Bytes>{{"IN.ZIP", read_host(mail() / "IN.ZIP")},
                                            {"OLDER.TXT", text_of("mine")},
                                            {"NEWER.TXT", text_of("mine too")},
                                            {"NEWER~1.TXT", text_of("theirs, 2030")}}));
    EXPECT_NE(g_console.find("  OLDER.TXT    not newer, skipped\r\n"), std::string::npos)
        << g_console;
}

// A compression that fails writes no archive: the old one stays byte for
// byte, and a new one is not made at all.
TEST_F(KeepsFiles, ACompressionThatCannotReadAFileLeavesNoNewArchive) {
    struct Row {
        const char* program;
        bool old_archive;
        unsigned failing_read; // 1 or 2: that file's read fails; 0: the second file is missing
    };
    const Row rows[] = {
        {"LHA", false, 2},   {"LHA", false, 1},   {"LHA", true, 2},   {"LHA", true, 0},
        {"PKZIP", false, 2}, {"PKZIP", false, 1}, {"PKZIP", true, 2}, {"PKZIP", true, 0},
    };
    const fs::path out = m_store / "D" / "DATA" / "OUT";
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.program) + (r.old_archive ? " over an old archive" : "") +
                     ", failing read " + std::to_string(r.failing_read));
        m_dos->clear_faults();
        fs::remove_all(out);
        fs::remove_all(m_store / "A" / "DATA" / "SRC");
        fs::create_directories(out);
        const bool lha = std::string(r.program) == "LHA";
        const std::string archive = lha ? "D:\\DATA\\OUT\\X.LZH" : "D:\\DATA\\OUT\\X.ZIP";
        auto compress = [&](const std::vector<std::string>& files) {
            std::string list = lha ? "a -a1r2x1 \r\n" + archive + "\r\n" : "";
            for (const auto& f : files) {
                list += "A:\\DATA\\SRC\\" + f + "\r\n";
            }
            write_host(m_store / "D" / "DATA" / "ZORVELT" / "ZORVLTTP.$$$", text_of(list));
            g_console.clear();
            return lha ? run("LHA", "", "D:\\DATA\\ZORVELT\\ZORVLTTP.$$$")
                       : run("PKZIP", " " + archive + " @D:\\DATA\\ZORVELT\\ZORVLTTP.$$$");
        };
        write_host(m_store / "A" / "DATA" / "SRC" / "OLD.TXT", text_of("in the old archive"));
        if (r.old_archive) {
            ASSERT_EQ(compress({"OLD.TXT"}), 0) << g_console;
        }
        const std::map<std::string, Bytes> before = files_below(out);
        write_host(m_store / "A" / "DATA" / "SRC" / "ONE.TXT", text_of("one"));
        if (r.failing_read != 0) {
            write_host(m_store / "A" / "DATA" / "SRC" / "TWO.TXT", text_of("two"));
            m_dos->inject_fault({terminal::DosCall::Read, r.failing_read, true,
                                 platform::dos_error::kReadFault, -1, 'A'});
        }
        EXPECT_NE(compress({"ONE.TXT", "TWO.TXT"}), 0) << g_console;
        m_dos->clear_faults();
        EXPECT_EQ(files_below(out), before) << g_console;
        EXPECT_NE(g_console.find("not written"), std::string::npos) << g_console;
    }
}

// UUEX writes into the file its output is redirected to: when it fails,
// that file is left with no text that could pass for an encoded file.
TEST_F(KeepsFiles, AFailedUuexLeavesNoEncodedText) {
    write_host(work() / "BIG.BIN", random_bytes(200000, 21));
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "the disk fills up" : "the file cannot be read");
        m_dos->clear_faults();
        if (full) {
            m_dos->fill_drive('D', 2);
        } else {
            m_dos->inject_fault(
                {terminal::DosCall::Read, 1, true, platform::dos_error::kReadFault, -1, 'A'});
        }
        EXPECT_NE(run("UUEX", " A:\\DATA\\WORK\\BIG.BIN", "", "D:\\DATA\\MAIL\\BIG.UUE"), 0);
        m_dos->clear_faults();
        m_dos->unfill_drive('D');
        EXPECT_EQ(read_host(mail() / "BIG.UUE"), Bytes{});
    }
}

// UUEX encodes one file; any other it is given is named, not dropped silently.
TEST_F(KeepsFiles, UuexNamesTheFilesItDoesNotEncode) {
    write_host(mail() / "ONE.TXT", text_of("one"));
    write_host(mail() / "TWO.TXT", text_of("two"));
    write_host(mail() / "THREE.TXT", text_of("three"));
    g_console.clear();
    ASSERT_EQ(run("UUEX",
                  " D:\\DATA\\MAIL\\ONE.TXT D:\\DATA\\MAIL\\TWO.TXT D:\\DATA\\MAIL\\THREE.TXT", "",
                  "A:\\DATA\\WORK\\ONE.UUE"),
              0);
    EXPECT_NE(g_console.find("D:\\DATA\\MAIL\\TWO.TXT: not encoded"), std::string::npos)
        << g_console;
    EXPECT_NE(g_console.find("D:\\DATA\\MAIL\\THREE.TXT: not encoded"), std::string::npos)
        << g_console;
    const fs::path decoded = m_base / "decoded";
    fs::create_directories(decoded);
    ASSERT_EQ(host("cd " + decoded.string() + " && uudecode " + (work() / "ONE.UUE").string()), 0);
    EXPECT_EQ(files_below(decoded), (std::map<std::string, Bytes>{{"ONE.TXT", text_of("one")}}));
}

} // namespace
} // namespace programs_test

namespace programs_test {
namespace {

// A compression writes under a work name no file of the folder has: the
// thousand files a received archive may have left under the old temporary
// names stay as they are, and with every work name taken the run fails and
// truncates nothing.
TEST_F(KeepsFiles, TemporaryNamesAreNeverNamesThatExist) {
    struct Row {
        const char* what;
        const char* prefix; // the files already there: prefix, digits, ".$$$"
        int digits;
        unsigned count;
        bool made; // the archive is made
    };
    const Row rows[] = {
        {"ZVTMP000.$$$ to ZVTMP999.$$$ there", "ZVTMP", 3, 1000, true},
        {"every work name taken", "^WZV", 4, 10000, false},
    };
    const fs::path out = m_store / "D" / "DATA" / "OUT";
    write_host(work() / "ONE.TXT", text_of("one"));
    for (const Row& r : rows) {
        for (const char* program : {"LHA", "PKZIP"}) {
            SCOPED_TRACE(std::string(r.what) + ", " + program);
            fs::remove_all(out);
            fs::create_directories(out);
            for (unsigned n = 0; n < r.count; ++n) {
                std::string number = std::to_string(n);
                number.insert(0, static_cast<std::size_t>(r.digits) - number.size(), '0');
                const std::string name = r.prefix + number + ".$$$";
                write_host(out / name, text_of("kept " + name));
            }
            const std::map<std::string, Bytes> before = files_below(out);
            const bool lha = std::string(program) == "LHA";
            const std::string archive = lha ? "D:\\DATA\\OUT\\X.LZH" : "D:\\DATA\\OUT\\X.ZIP";
            g_console.clear();
            int status = 0;
            if (lha) {
                write_host(m_store / "D" / "DATA" / "ZORVELT" / "ZORVLTTP.$$$",
                           text_of("a -a1r2x1 \r\n" + archive + "\r\nA:\\DATA\\WORK\\ONE.TXT\r\n"));
                status = run("LHA", "", "D:\\DATA\\ZORVELT\\ZORVLTTP.$$$");
            } else {
                write_host(m_store / "D" / "DATA" / "ZORVELT" / "ZORVLTTP.$$$",
                           text_of("A:\\DATA\\WORK\\ONE.TXT\r\n"));
                status = run("PKZIP", " " + archive + " @D:\\DATA\\ZORVELT\\ZORVLTTP.$$$");
            }
            std::map<std::string, Bytes> after = files_below(out);
            const std::string made = lha ? "X.LZH" : "X.ZIP";
            EXPECT_EQ(after.count(made), r.made ? 1U : 0U) << g_console;
            after.erase(made);
            EXPECT_EQ(after, before) << "a file of the folder changed";
            if (r.made) {
                EXPECT_EQ(status, 0) << g_console;
            } else {
                EXPECT_NE(status, 0);
                EXPECT_NE(g_console.find("no free name for a temporary file"), std::string::npos)
                    << g_console;
            }
        }
    }
}

} // namespace
} // namespace programs_test
