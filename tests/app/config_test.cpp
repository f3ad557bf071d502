// `zorvelt config`: the tool table the tool will read, and setting the
// archivers so that a user can make a ZIP or a uuencoded file; with the
// format hint of a decompress job whose archive the configured program
// cannot read.

#include "dos_names.h"
#include "test_support/host_run.h"
#include "tool_run_fixture.h"

namespace {

namespace fs = std::filesystem;
using tool_run_test::ToolRun;

// A store whose files the tests write and read from the host side, while the commands run on it
// through ToolRun. Test text is UTF-8 and the files are Shift JIS, so put and read convert in
// opposite directions. The status comes back from the run; what it printed is looked for in m_out
// and m_err.
class Config : public ToolRun {
protected:
    void put(const std::string& relative, const std::string& utf8) {
        fs::create_directories((m_store / relative).parent_path());
        // Binary mode keeps each CR LF as written. The stream is a temporary, closed at the end of
        // the statement, so the bytes are in the file before a command opens it.
        std::ofstream(m_store / relative, std::ios::binary) << app::utf8_to_sjis(utf8);
    }
    std::string read(const std::string& relative) const {
        // A file that is not there reads as an empty string, so a comparison fails with the
        // expected text shown rather than with an error here.
        std::ifstream in(m_store / relative, std::ios::binary);
        return app::sjis_to_utf8(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    int config(std::vector<std::string> args) {
        args.insert(args.begin(), {"--store", m_store.string(), "config"});
        return run(args);
    }
    bool out_has(const std::string& part) const {
        return m_out.str().find(part) != std::string::npos;
    }
};

TEST_F(Config, PrintsTheTableTheToolWillRead) {
    ASSERT_EQ(config({}), 0) << m_err.str();
    EXPECT_TRUE(out_has("no ZORVELT.INI on the card or the main unit: the tool uses its defaults"));
    EXPECT_TRUE(out_has("  [EXENAME] FREEZE= \"LHA.EXE\"     the default; the compress program"))
        << m_out.str();
    EXPECT_TRUE(out_has("  [TITLE] FREEZE=   \"圧縮\"        the default;")) << m_out.str();

    // The card's copy is read first, while there is a card.
    put("D/DATA/ZORVELT/ZORVELT.INI", "[EXENAME]\r\nMELT=\"PKUNZIP.EXE\"\r\n");
    put("A/DATA/ZORVELT/ZORVELT.INI", "[EXENAME]\r\nmelt=\"uudx.exe\"\r\n");
    // Both copies now exist and the card's wins. Its key and program are in lower case and are
    // shown as MELT and UUDX.EXE, so the key is matched in either case and the value is put in
    // capitals.
    ASSERT_EQ(config({}), 0) << m_err.str();
    EXPECT_TRUE(out_has("the tool reads A:\\DATA\\ZORVELT\\ZORVELT.INI (the memory card's copy)"));
    EXPECT_TRUE(out_has("  [EXENAME] MELT=   \"UUDX.EXE\"    set in the file, default "
                        "\"LHA.EXE\"; the decompress program"))
        << m_out.str();
    // The same store with the card taken out: the A copy is still on the host but is passed over,
    // so PKUNZIP.EXE from the D copy shows.
    ASSERT_EQ(run({"--store", m_store.string(), "--card", "absent", "config"}), 0);
    EXPECT_TRUE(out_has("the tool reads D:\\DATA\\ZORVELT\\ZORVELT.INI (the main unit's copy)"));
    EXPECT_TRUE(out_has("\"PKUNZIP.EXE\"")) << m_out.str();

    // A configured command leaves the other values without defaults.
    put("A/DATA/ZORVELT/ZORVELT.INI", "[COMMAND]\r\nMELT=\"X.BAT %1\"\r\n");
    // The card's copy has been replaced as a whole, so its MELT line under [EXENAME] is gone.
    // FREEZE reads none and not LHA.EXE: a command for the other job alone is enough to turn the
    // defaults off.
    ASSERT_EQ(config({}), 0) << m_err.str();
    EXPECT_TRUE(out_has("  [EXENAME] FREEZE= none          not set: no defaults with a command"))
        << m_out.str();
    EXPECT_TRUE(out_has("a command is configured under [COMMAND]")) << m_out.str();
}

TEST_F(Config, SettingTheArchiversKeepsEveryOtherLine) {
    struct Case {
        const char* what;
        std::string before; // ZORVELT.INI; empty: none
        std::vector<std::string> args;
        std::string after;
    };
    // The key here is lower-case freeze= while the tool writes FREEZE=, so the first case also
    // shows that a key is matched in either case. The new MELT line goes after it and before the
    // blank line that ends the section.
    const std::string titled = "; our terminal\r\n"
                               "[TITLE]\r\nFREEZE=\"ｱｰｶｲﾌﾞ\"\r\nMELT=\"展開する\"\r\n"
                               "\r\n[EXENAME]\r\nfreeze=\"lha.exe\"\r\n\r\n"
                               "[OPTIONS]\r\nFREEZE=\"-a1\"\r\n";
    // In the method cases the options are rewritten as the tool reads them: from -a1 -m7 /X with
    // LH6, the -m7 goes, the rest is put in capitals in its order and the new switch comes last,
    // giving -A1 /X -M6. With lh5 the /M6 goes and nothing is added, leaving -A1.
    const Case cases[] = {
        {"titles, options and comments stay; the lines set are replaced",
         titled,
         {"--compress", "PKZIP", "--decompress", "pkunzip"},
         "; our terminal\r\n"
         "[TITLE]\r\nFREEZE=\"ｱｰｶｲﾌﾞ\"\r\nMELT=\"展開する\"\r\n"
         "\r\n[EXENAME]\r\nFREEZE=\"PKZIP.EXE\"\r\nMELT=\"PKUNZIP.EXE\"\r\n\r\n"
         "[OPTIONS]\r\nFREEZE=\"-a1\"\r\n"},
        {"a file without the section gets it at its end",
         "[TITLE]\r\nFREEZE=\"圧縮\"",
         {"--compress", "UUEX"},
         "[TITLE]\r\nFREEZE=\"圧縮\"\r\n[EXENAME]\r\nFREEZE=\"UUEX.EXE\"\r\n"},
        {"no file: one with the section alone",
         "",
         {"--decompress", "UUDX"},
         "[EXENAME]\r\nMELT=\"UUDX.EXE\"\r\n"},
        {"a FREEZE= line of another section is not the one set",
         "[OPTIONS]\r\nFREEZE=\"-a1\"\r\n[EXENAME]\r\nMELT=\"LHA.EXE\"\r\n",
         {"--compress", "PKZIP"},
         "[OPTIONS]\r\nFREEZE=\"-a1\"\r\n[EXENAME]\r\nMELT=\"LHA.EXE\"\r\nFREEZE=\"PKZIP."
         "EXE\"\r\n"},
        {"the method joins the default options",
         "",
         {"--lzh-method", "lh7"},
         "[OPTIONS]\r\nFREEZE=\"-a1r2x1 -M7\"\r\n"},
        {"the method replaces the one there, the other options stay (as the tool reads them)",
         "[OPTIONS]\r\nFREEZE=\"-a1 -m7 /X\"\r\n",
         {"--lzh-method", "LH6"},
         "[OPTIONS]\r\nFREEZE=\"-A1 /X -M6\"\r\n"},
        {"lh5 is no switch at all",
         "[EXENAME]\r\nFREEZE=\"LHA.EXE\"\r\n[OPTIONS]\r\nFREEZE=\"/M6 -a1\"\r\n",
         {"--lzh-method", "lh5"},
         "[EXENAME]\r\nFREEZE=\"LHA.EXE\"\r\n[OPTIONS]\r\nFREEZE=\"-A1\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path. Without this the rows that start with no file would edit the
        // result of the row before. Removing a file that is not there is no error.
        fs::remove(m_store / "D/DATA/ZORVELT/ZORVELT.INI");
        if (!c.before.empty()) {
            put("D/DATA/ZORVELT/ZORVELT.INI", c.before);
        }
        ASSERT_EQ(config(c.args), 0) << m_err.str();
        EXPECT_EQ(read("D/DATA/ZORVELT/ZORVELT.INI"), c.after);
        EXPECT_TRUE(out_has("set in D:\\DATA\\ZORVELT\\ZORVELT.INI:")) << m_out.str();
    }
    EXPECT_FALSE(fs::exists(m_store / "D/DATA/ZORVELT/ZORVELT.$$$"));

    // The card's copy, made where there was none.
    ASSERT_EQ(config({"--on-card", "--compress", "PKZIP"}), 0) << m_err.str();
    // Only the section and the line set are in the new copy; nothing is carried over from the main
    // unit's file, which still holds its options.
    EXPECT_EQ(read("A/DATA/ZORVELT/ZORVELT.INI"), "[EXENAME]\r\nFREEZE=\"PKZIP.EXE\"\r\n");
    EXPECT_TRUE(out_has("the tool reads A:\\DATA\\ZORVELT\\ZORVELT.INI")) << m_out.str();
    EXPECT_EQ(config({"--on-card"}), 2) << "nothing to set";
    // PKUNZIP does not compress: a usage error.
    const char* wrong[] = {"zorvelt", "config", "--compress", "PKUNZIP"};
    // The parser is called directly, so the program name is written out in the array and the 4 has
    // to match its length.
    const app::ParseOutcome parsed = app::parse_command_line(4, wrong);
    EXPECT_EQ(parsed.status, 2);
    EXPECT_NE(parsed.output.find("PKUNZIP"), std::string::npos) << parsed.output;
    // A method not offered: its value is named, the option is known.
    const char* no_method[] = {"zorvelt", "config", "--lzh-method", "lh9"};
    const app::ParseOutcome method = app::parse_command_line(4, no_method);
    EXPECT_EQ(method.status, 2);
    EXPECT_NE(method.output.find("--lzh-method: lh9 not in"), std::string::npos) << method.output;
}

TEST_F(Config, AZipJobAfterConfigIsReadByUnzipAndTheHintNamesTheFix) {
    ASSERT_EQ(config({"--compress", "PKZIP"}), 0) << m_err.str();
    // The answers go through the job's dialogs in order. The name is typed as notes and comes out
    // as NOTES; the ending follows the configured program, ZIP here.
    const std::string make = "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[MAIL]\"\nclick 1\n"
                             "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE77 \"notes\"\nclick 1\nkey enter\n"
                             "dialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n";
    ASSERT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", "REPORT.UST"}, make),
              0)
        << m_err.str();
    EXPECT_TRUE(out_has("made D:\\DATA\\MAIL\\NOTES.ZIP (")) << m_out.str();
    const fs::path zip = m_store / "D/DATA/MAIL/NOTES.ZIP";
    // Debian's unzip is the judge of the archive.
    EXPECT_EQ(test_support::host_status("unzip -tq '" + zip.string() + "' >/dev/null"), 0);

    // LHA.EXE still decompresses: the hint names the fix, the run goes on.
    const std::string extract = "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[送信BOX]\"\nclick 1\n"
                                "key enter\nbox \"\"\nanswer ok\n";
    const std::vector<std::string> decompress{"decompress", "--folder", "D:\\DATA\\MAIL",
                                              "NOTES.ZIP"};
    // This run has its own answers, which stop after the last key; the box lines of extract are
    // for the run that succeeds.
    EXPECT_EQ(run_tool(decompress, "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[送信BOX]\"\n"
                                   "click 1\nkey enter\n"),
              5);
    // The hint has to come first in the error output, before the failure of the job. Its command
    // line carries the store's path, so it names the store the job ran on.
    EXPECT_TRUE(m_err.str().starts_with(
        "zorvelt: NOTES.ZIP is a ZIP archive, but the decompress program is LHA.EXE, which reads "
        "LZH archives; to read it, set its program with:\n"
        "    zorvelt --store " +
        m_store.string() + " config --decompress PKUNZIP\n"))
        << m_err.str();
    EXPECT_NE(m_err.str().find("zorvelt: the job failed: LHA.EXE ended with code"),
              std::string::npos)
        << m_err.str();

    ASSERT_EQ(config({"--decompress", "PKUNZIP"}), 0);
    ASSERT_EQ(run_tool(decompress, extract), 0) << m_err.str();
    EXPECT_EQ(m_err.str(), "") << "the program reads the archive: no hint";
    EXPECT_TRUE(out_has("made D:\\DATA\\送信BOX\\NOTE.TXT (")) << m_out.str();
}

// The method set by `config --lzh-method` reaches LHA.EXE through the
// compress options: the archive's members are -lh7-, and lhasa reads them.
TEST_F(Config, ACompressJobAfterSettingTheMethodCodesByIt) {
    ASSERT_EQ(config({"--lzh-method", "lh7"}), 0) << m_err.str();
    // The number i * 7 % 13 goes through 13 values in turn (0, 7, 1, 8 and so on), so the text
    // repeats and shrinks well. A file that does not shrink may be stored uncoded, and its header
    // would then not show the method.
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "line " + std::to_string(i * 7 % 13) + " of a longer note\r\n";
    }
    put("D/DATA/MAIL/LONG.TXT", text);
    const std::string make = "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[MAIL]\"\nclick 1\n"
                             "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE77 \"notes\"\nclick 1\nkey enter\n"
                             "dialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n";
    ASSERT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "LONG.TXT"}, make), 0)
        << m_err.str();
    const fs::path lzh = m_store / "D/DATA/MAIL/NOTES.LZH";
    std::ifstream in(lzh, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The method name stands as plain text in each member's header, so a search of the bytes finds
    // it without parsing the archive.
    EXPECT_NE(bytes.find("-lh7-"), std::string::npos) << m_out.str();
    EXPECT_EQ(bytes.find("-lh5-"), std::string::npos);
    EXPECT_EQ(test_support::host_status("lhasa tq '" + lzh.string() + "' >/dev/null 2>&1"), 0);
}

TEST_F(Config, AUuencodeJobOfSeveralFilesNamesTheFilesItDidNotEncode) {
    ASSERT_EQ(config({"--compress", "UUEX"}), 0) << m_err.str();
    const std::string make = "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[MAIL]\"\nclick 1\n"
                             "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE77 \"notes\"\nclick 1\nkey enter\n"
                             "dialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n";
    ASSERT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", "REPORT.UST",
                        "SHOPPING.MEM"},
                       make),
              0)
        << m_err.str();
    // Only the first file of the command is encoded and the job still ends with 0, so this line is
    // where the user learns of the other two.
    EXPECT_TRUE(out_has("UUEX.EXE encodes one file a run: NOTE.TXT is encoded; not encoded: "
                        "REPORT.UST SHOPPING.MEM\n"))
        << m_out.str();
    // The one file is really there, as uudecode reads it.
    const fs::path uu = m_store / "D/DATA/MAIL/NOTES.UEX";
    ASSERT_TRUE(fs::exists(uu)) << m_out.str();
    EXPECT_EQ(test_support::host_status("cd '" + m_store.string() + "' && uudecode -o /dev/null '" +
                                        uu.string() + "'"),
              0);
}

} // namespace
