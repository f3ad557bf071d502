// The command line: what each command asks for, and usage errors as status 2.

#include "command_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Takes the words after the program name and puts one in front, since the parser gets a whole
// argv. The vector is a copy, so the insert leaves the caller's list alone; with no words at all
// the parser still gets a count of 1.
app::ParseOutcome parse(std::vector<const char*> args) {
    args.insert(args.begin(), "zorvelt");
    // The vector ends without a null pointer, so the count alone bounds the words. They are
    // borrowed pointers and have to live until the call returns.
    return app::parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, ReadsTheCommandsAndTheirArguments) {
    // The global options stand before the command here and its own options after it; the words
    // left over become the files, in the order given.
    app::ParseOutcome c = parse({"--store", "S", "--card", "low-battery", "compress", "--folder",
                                 "D:\\DATA\\MAIL", "--linkage", "A:\\L.DAT", "A.TXT", "B.UST"});
    ASSERT_TRUE(c.request);
    EXPECT_EQ(c.request->command, app::Command::Compress);
    EXPECT_EQ(c.request->store, "S");
    EXPECT_EQ(c.request->card, terminal::CardState::LowBattery);
    EXPECT_EQ(c.request->folder, "D:\\DATA\\MAIL");
    EXPECT_EQ(c.request->linkage, "A:\\L.DAT");
    EXPECT_EQ(c.request->files, (std::vector<std::string>{"A.TXT", "B.UST"}));

    app::ParseOutcome d =
        parse({"decompress", "--folder", "A:\\DATA\\X", "ARC.LZH", "--transcript", "t.jsonl"});
    ASSERT_TRUE(d.request);
    EXPECT_EQ(d.request->command, app::Command::Decompress);
    EXPECT_EQ(d.request->files, (std::vector<std::string>{"ARC.LZH"}));
    EXPECT_EQ(d.request->transcript, "t.jsonl") << "global options may follow the command";

    app::ParseOutcome init = parse({"store", "init", "/tmp/x"});
    ASSERT_TRUE(init.request);
    EXPECT_EQ(init.request->command, app::Command::StoreInit);
    EXPECT_EQ(init.request->init_dir, "/tmp/x");

    app::ParseOutcome list = parse({"store", "list", "D:\\DATA\\MAIL"});
    ASSERT_TRUE(list.request);
    EXPECT_EQ(list.request->command, app::Command::StoreList);
    EXPECT_EQ(list.request->folder, "D:\\DATA\\MAIL");

    // Without a folder the command is the same and the folder stays empty, which is how the
    // request tells the two forms of the list apart.
    app::ParseOutcome folders = parse({"store", "list"});
    ASSERT_TRUE(folders.request);
    EXPECT_EQ(folders.request->command, app::Command::StoreList);
    EXPECT_EQ(folders.request->folder, "");

    app::ParseOutcome test =
        parse({"archive", "test", "D:\\DATA\\MAIL", "A.LZH", "--to", "A:\\DATA\\W"});
    ASSERT_TRUE(test.request);
    EXPECT_EQ(test.request->command, app::Command::ArchiveTest);
    EXPECT_EQ(test.request->folder, "D:\\DATA\\MAIL");
    EXPECT_EQ(test.request->files, (std::vector<std::string>{"A.LZH"}));
    EXPECT_EQ(test.request->to, "A:\\DATA\\W");
    app::ParseOutcome alist = parse({"archive", "list", "D:\\DATA\\MAIL", "A.LZH"});
    ASSERT_TRUE(alist.request);
    EXPECT_EQ(alist.request->command, app::Command::ArchiveList);
    EXPECT_EQ(parse({"archive", "list", "D:\\DATA\\MAIL"}).status, 2) << "the archive is needed";
    // A complete set of arguments does not help a second word that is unknown, and the message
    // joins both words into one command name.
    const app::ParseOutcome unknown = parse({"archive", "extract", "D:\\DATA\\MAIL", "A.LZH"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("unknown command \"archive extract\""), std::string::npos)
        << unknown.output;
}

// Every size option reads its size by one rule (sizes_test.cpp); here each
// is seen to use it, and a card image has no "host".
TEST(CommandLine, ACardImageSizeIsBytesOrKOrMOrG) {
    struct Row {
        const char* size;
        std::uint64_t bytes; // 0: refused with 2
    };
    // A suffix counts in powers of 1024 and in either case: 2048K is 2048 * 1024 = 2097152, the
    // same as 2U << 20. A sign, a fraction, a suffix alone and an empty word are refused.
    const Row rows[] = {{"4M", 4U << 20}, {"2048K", 2U << 20}, {"1474560", 1474560},
                        {"4m", 4U << 20}, {"1G", 1U << 30},    {"", 0},
                        {"M", 0},         {"-4M", 0},          {"4.5M", 0},
                        {"host", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        const app::ParseOutcome c =
            parse({"store", "init", "S", "--card-image", "c.img", "--card-image-size", row.size});
        if (row.bytes == 0) {
            EXPECT_FALSE(c.request);
            EXPECT_EQ(c.status, 2);
            // A refused size has no request, so the checks below, which look into it, have to be
            // skipped.
            continue;
        }
        ASSERT_TRUE(c.request) << c.output;
        EXPECT_EQ(c.request->card_image, "c.img");
        EXPECT_EQ(c.request->card_image_bytes, row.bytes);
    }
    // The whole text is compared: it names the option, quotes the word as given and, unlike the
    // message for the drives' sizes, does not offer host.
    const app::ParseOutcome refused =
        parse({"store", "init", "S", "--card-image", "c.img", "--card-image-size", "host"});
    EXPECT_EQ(refused.output,
              "zorvelt: --card-image-size: a size is bytes with an optional K, M or G; not "
              "\"host\"\nRun with --help for more information.\n");
    const app::ParseOutcome no_image = parse({"store", "init", "S", "--card-image-size", "4M"});
    EXPECT_EQ(no_image.status, 2) << "a size needs the image it is for";
    const app::ParseOutcome as_is = parse({"store", "init", "S", "--card-image", "c.img"});
    // An image without a size is accepted, and 0 in the request then stands for no size given. In
    // the table above 0 means refused instead.
    ASSERT_TRUE(as_is.request);
    EXPECT_EQ(as_is.request->card_image_bytes, 0U);
}

TEST(CommandLine, TheDrivesSizesAreBytesOrKOrMOrGOrHost) {
    // One loop holds both options to the same rule, while the checks inside see that each fills
    // its own field.
    for (const char* option : {"--main-unit-size", "--card-size"}) {
        SCOPED_TRACE(option);
        for (const char* size : {"64M", "512k", "1G", "4096", "host"}) {
            const app::ParseOutcome c = parse({"store", "init", "S", option, size});
            ASSERT_TRUE(c.request) << size << ": " << c.output;
            // The option is made a std::string so that == compares text and not pointers. The
            // field keeps the size as typed, so 512k stays 512k, where the card image's size is
            // already a number.
            EXPECT_EQ(std::string(option) == "--card-size" ? c.request->card_size
                                                           : c.request->main_unit_size,
                      size);
        }
        const app::ParseOutcome bad = parse({"store", "init", "S", option, "12X"});
        EXPECT_FALSE(bad.request);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.output, "zorvelt: " + std::string(option) +
                                  ": a size is bytes with an optional K, M or G, or host; not "
                                  "\"12X\"\nRun with --help for more information.\n");
    }
}

TEST(CommandLine, HelpAndVersionExitWithZero) {
    for (const char* flag : {"--help", "--version"}) {
        SCOPED_TRACE(flag);
        // No request and status 0 together mean that the output is the whole answer, so a missing
        // request is not by itself an error.
        app::ParseOutcome o = parse({flag});
        EXPECT_FALSE(o.request);
        EXPECT_EQ(o.status, 0);
        EXPECT_FALSE(o.output_is_error);
        EXPECT_NE(o.output.find("zorvelt"), std::string::npos);
    }
    // The help tells a script what each exit status means.
    const app::ParseOutcome help = parse({"--help"});
    // The two leading spaces and the gap after the digit are part of what is searched for, so a
    // change in the layout of the help fails here too.
    for (const char* line :
         {"  0  the job was done", "  4  the user cancelled", "  5  the job failed"}) {
        EXPECT_NE(help.output.find(line), std::string::npos) << help.output;
    }
}

// A word the parser cannot place is named: a command it does not know, or
// an option no command knows (also after the options that take a value,
// which must not be taken for words of their own).
TEST(CommandLine, NamesTheWordItCannotPlace) {
    // The two makers give the complete output, final newline included, so each row is held to the
    // exact text.
    const auto command = [](const std::string& word) {
        return "zorvelt: unknown command \"" + word + "\"\nRun with --help for the commands.\n";
    };
    const auto option = [](const std::string& word) {
        return "zorvelt: unknown option \"" + word + "\"\nRun with --help for the options.\n";
    };
    // The order of the words matters: frobnicate before --bogus is reported as the command,
    // --bogus before register as the option. An option written with a value is named without it,
    // so --frob=3 gives --frob.
    const struct {
        std::vector<const char*> args;
        std::string output;
    } rows[] = {
        {{"frobnicate"}, command("frobnicate")},
        {{"--store", "S", "frobnicate", "x"}, command("frobnicate")},
        {{"frobnicate", "--bogus"}, command("frobnicate")},
        {{"store", "frobnicate"}, command("store frobnicate")},
        {{"archive", "extract", "D:\\DATA\\MAIL", "A.LZH"}, command("archive extract")},
        {{"register", "--no-such-option"}, option("--no-such-option")},
        {{"--bogus", "register"}, option("--bogus")},
        {{"compress", "--folder", "D:\\DATA\\MAIL", "--frob=3", "A.TXT"}, option("--frob")},
        {{"store", "init", "S", "--main-unit-size", "4M", "--bogus"}, option("--bogus")},
        {{"store", "init", "S", "--card-size", "4M", "--bogus"}, option("--bogus")},
        {{"store", "init", "S", "--card-image", "c.img", "--card-image-size", "4M", "--bogus"},
         option("--bogus")},
        {{"config", "--lzh-method", "lh6", "--bogus"}, option("--bogus")},
        // Known, but not here: the parser's own words.
        {{"--card-size", "4M", "register"},
         "zorvelt: The following arguments were not expected: 4M --card-size\nRun with --help "
         "for more information.\n"},
        {{"register", "extra"},
         "zorvelt: The following argument was not expected: extra\nRun with --help for more "
         "information.\n"},
    };
    for (const auto& row : rows) {
        std::string line;
        for (const char* a : row.args) {
            line += std::string(a) + " ";
        }
        SCOPED_TRACE(line);
        const app::ParseOutcome o = parse(row.args);
        EXPECT_FALSE(o.request);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.output, row.output);
    }
}

TEST(CommandLine, UsageErrorsGiveTwo) {
    // The first row is the bare program name: giving no command is an error with status 2, unlike
    // asking for --help, which gives 0.
    const std::vector<std::vector<const char*>> cases{
        {},
        {"frobnicate"},
        {"compress", "A.TXT"},                      // no --folder
        {"compress", "--folder", "D:\\DATA\\MAIL"}, // no file
        {"decompress", "--folder", "D:\\DATA\\MAIL", "A.LZH", "B.LZH"},
        {"--card", "flat", "register"},
        {"store"},
        {"store", "init"},
        {"register", "--no-such-option"},
        {"--interactive", "--answers", "a.txt", "demo"}, // a person or a script, not both
        {"--interactive", "--scale", "9", "demo"},
    };
    for (const auto& args : cases) {
        std::string row;
        for (const char* a : args) {
            row += std::string(a) + " ";
        }
        SCOPED_TRACE(row);
        app::ParseOutcome o = parse(args);
        EXPECT_FALSE(o.request);
        EXPECT_EQ(o.status, 2);
        // The flag separates this output from that of --help and --version, for which it is false.
        EXPECT_TRUE(o.output_is_error);
        EXPECT_FALSE(o.output.empty());
    }
}

} // namespace
