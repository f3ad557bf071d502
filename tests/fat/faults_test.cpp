// An interruption at any write: a scenario of every kind of change is run
// once to count its writes, then again for each N with the Nth write and
// all after it failing, as when a card is pulled. Each image left behind
// must be one fsck.fat finds clean or only missing lost clusters, with
// every file that was complete before the interrupted step still whole.

#include "fat/volume.h"
#include "image_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace fat_test;
namespace fat = terminal::fat;
using fat::Error;

using Files = std::map<std::string, std::string>; // "DIR/NAME.EXT" -> content

// Replays one list of steps on copies of a prepared image, cutting off all writes from the Nth on,
// for each N. A reference run without failures first records the files after each step and the
// write count at which the step ended. For each cut, the count tells which step was interrupted,
// and the files left are compared with the states before and after that step. This walk turns a
// volume into a map of paths and contents for that comparison, and fsck.fat judges the structure
// separately.
void collect(fat::Volume& v, const fat::Path& folder, const std::string& prefix, Files& out) {
    std::vector<fat::Entry> list;
    if (v.list(folder, list) != Error::None) {
        return;
    }
    for (const fat::Entry& e : list) {
        // Following "." or ".." would make the walk go round forever.
        if (e.name == "." || e.name == ".." || (e.attributes & fat::attr::kVolume) != 0) {
            continue;
        }
        fat::Path p = folder;
        p.push_back(e.name);
        if ((e.attributes & fat::attr::kDirectory) != 0) {
            // A folder is recorded with a trailing slash and no content, so a lost empty folder is
            // noticed as well.
            out[prefix + e.name + "/"] = "";
            collect(v, p, prefix + e.name + "/", out);
        } else {
            out[prefix + e.name] = get_file(v, p);
        }
    }
}

Files files_of(std::vector<std::uint8_t>& image) {
    std::string error;
    // Mounts a second volume on the same bytes. In the reference run the first is still open, so
    // this sees just what has already reached the image.
    auto v = fat::Volume::open_bytes(image, {}, error);
    EXPECT_TRUE(v) << error;
    Files out;
    if (v) {
        collect(*v, {}, "", out);
    }
    return out;
}

struct Step {
    const char* what;
    std::function<void(fat::Volume&)> run;
    std::set<std::string> rewritten; // may be left as any part of the new content
};

void write_in_pieces(fat::Volume& v, const fat::Path& p, const std::string& data,
                     std::size_t piece) {
    fat::FileId id = 0;
    if (v.create_file(p, 0, id) != Error::None) {
        return;
    }
    // Each piece is a separate write call, 3000 bytes at a time for the 9000-byte file, so a cut
    // can fall between them. The piece size must be above zero, or the loop would not end.
    for (std::size_t at = 0; at < data.size(); at += piece) {
        std::size_t done = 0;
        if (v.write(id, data.data() + at, std::min(piece, data.size() - at), done) != Error::None) {
            break;
        }
    }
    v.close(id);
}

std::vector<Step> scenario() {
    // The steps build on each other and on the files the test puts there first: NEW.TXT is moved
    // into MANY, and later steps delete F3.TXT from there and OLD.TXT after its resizing. They
    // ignore errors, because after a cut the remaining steps still run against failing writes.
    std::vector<Step> steps;
    steps.push_back(
        {"write a new file in pieces",
         [](fat::Volume& v) { write_in_pieces(v, path({"NEW.TXT"}), pattern(9000, 7), 3000); },
         {}});
    steps.push_back({"make a folder with enough files to grow it",
                     [](fat::Volume& v) {
                         v.make_directory(path({"MANY"}));
                         // With "." and ".." the folder needs 72 slots of 32 bytes, 2304 in all,
                         // which is more than one cluster of 2048 bytes holds.
                         for (int i = 0; i < 70; ++i) {
                             const std::string name = "F" + std::to_string(i) + ".TXT";
                             put_file(v, path({"MANY", name.c_str()}), "file " + std::to_string(i));
                         }
                     },
                     {}});
    steps.push_back({"move a file into another folder",
                     [](fat::Volume& v) {
                         v.rename(path({"NEW.TXT"}), path({"MANY", "MOVED.TXT"}));
                     },
                     {}});
    steps.push_back({"rename in place",
                     [](fat::Volume& v) { v.rename(path({"KEEP.TXT"}), path({"KEPT.TXT"})); },
                     {}});
    steps.push_back({"shrink and grow a file",
                     [](fat::Volume& v) {
                         fat::FileId id = 0;
                         if (v.open_file(path({"DATA", "OLD.TXT"}), true, id) == Error::None) {
                             // The file goes from 7000 bytes to 1000 and then to 6000. A cut
                             // between the two calls leaves the first 1000 bytes, which is also
                             // how the final content begins, so the prefix rule below accepts it.
                             v.set_length(id, 1000);
                             v.set_length(id, 6000);
                             v.close(id);
                         }
                     },
                     {"DATA/OLD.TXT"}});
    steps.push_back({"replace a file",
                     [](fat::Volume& v) {
                         put_file(v, path({"DATA", "REPL.TXT"}), pattern(4500, 9));
                     },
                     {"DATA/REPL.TXT"}});
    steps.push_back({"delete files, one with a long name, and a folder",
                     [](fat::Volume& v) {
                         v.remove(path({"MANY", "F3.TXT"}));
                         // The short name of "A long file.txt", which mcopy put on the image.
                         v.remove(path({"ALONGF~1.TXT"}));
                         v.remove(path({"DATA", "OLD.TXT"}));
                         // This folder is in none of the recorded states, since it comes and goes
                         // within the step; the check for passing names below allows for it.
                         v.make_directory(path({"GONE"}));
                         v.remove_directory(path({"GONE"}));
                     },
                     {}});
    return steps;
}

// fsck.fat's complaints that an interruption may leave: lost clusters, a
// chain longer than its file (the size and the data in it kept), and the
// second FAT not yet matching the first.
std::string unexpected_complaints(const std::string& output) {
    std::string rest;
    std::istringstream in(output);
    std::string line;
    const std::regex benign(
        "^(fsck\\.fat .*|Leaving filesystem unchanged\\.|.*: \\d+ files, \\d+/\\d+ clusters|"
        "FATs differ but appear to be intact\\.|  Using first FAT\\.|"
        "Reclaimed \\d+ unused clusters? \\(\\d+ bytes\\)\\.|"
        "Reclaimed \\d+ unused clusters? \\(\\d+ bytes\\) in \\d+ chains?\\.|"
        "Free cluster summary wrong.*|"
        "  File size is \\d+ bytes, cluster chain length is > \\d+ bytes\\.|"
        "  Truncating file to \\d+ bytes\\.|"
        "/.*|\\s*)$");
    while (std::getline(in, line)) {
        // The whole line must match, so a message the pattern doesn't know is kept and fails the
        // test. Lines starting with "/" only name a file; the complaint about it follows on its
        // own line and is judged there.
        if (!std::regex_match(line, benign)) {
            rest += line + "\n";
        }
    }
    return rest;
}

// The parameter is the image size in KB.
class FatFaults : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(FatFaults, AnInterruptionAtAnyWriteLosesNothingThatWasWhole) {
    TempDir dir;
    const fs::path base_image = make_image(dir.path(), GetParam());
    // What was there before: ours and a long-named file mtools wrote.
    {
        const fs::path host = dir.path() / "long";
        write_bytes(host, {'l', 'o', 'n', 'g'});
        ASSERT_EQ(mtools("mcopy", base_image, quoted(host) + " '::A long file.txt'").status, 0);
        auto v = open_volume(base_image);
        ASSERT_TRUE(v);
        ASSERT_EQ(put_file(*v, path({"KEEP.TXT"}), pattern(5000, 10)), Error::None);
        ASSERT_EQ(v->make_directory(path({"DATA"})), Error::None);
        ASSERT_EQ(put_file(*v, path({"DATA", "OLD.TXT"}), pattern(7000, 11)), Error::None);
        ASSERT_EQ(put_file(*v, path({"DATA", "REPL.TXT"}), pattern(3000, 12)), Error::None);
    }
    const std::vector<std::uint8_t> base = read_bytes(base_image);
    const std::vector<Step> steps = scenario();

    // The reference run: files after each step and the writes each step ends at.
    std::vector<Files> states;
    // Counts run on from step to step: ends[i] is the number of the last write of step i, while
    // states[i] holds the files before that step and states[i + 1] those after it.
    std::vector<std::uint64_t> ends;
    std::vector<std::uint8_t> reference = base;
    {
        std::string error;
        auto v = fat::Volume::open_bytes(reference, {}, error);
        ASSERT_TRUE(v) << error;
        states.push_back(files_of(reference));
        for (const Step& s : steps) {
            s.run(*v);
            ends.push_back(v->writes());
            states.push_back(files_of(reference));
        }
    }
    // Because the steps swallow their errors, these two checks show that the reference run really
    // did its work.
    ASSERT_EQ(states.back().count("MANY/MOVED.TXT"), 1U);
    ASSERT_EQ(states.back().count("DATA/OLD.TXT"), 0U) << "removed at the end";

    const fs::path cut_image = dir.path() / "cut.img";
    for (std::uint64_t n = 1; n <= ends.back(); ++n) {
        std::size_t step = 0;
        // Finds the first step that ends at or after write n. With ends of 10 and 40, write 10
        // belongs to step 0 and write 11 to step 1. The search stops in time because n never
        // exceeds the last end.
        while (ends[step] < n) {
            ++step;
        }
        SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(ends.back()) +
                     ", in step '" + steps[step].what + "'");
        std::vector<std::uint8_t> image = base;
        {
            fat::Options options;
            // Write n and all later ones fail, so the image keeps the effect of the first n - 1
            // writes.
            options.fail_from_write = n;
            std::string error;
            auto v = fat::Volume::open_bytes(image, options, error);
            ASSERT_TRUE(v) << error;
            for (const Step& s : steps) {
                s.run(*v);
            }
        }
        write_bytes(cut_image, image);
        // With -n, fsck.fat only reports and changes nothing. Its output is judged rather than its
        // exit status, since leftovers such as lost clusters are allowed here.
        const Shell fsck = run("fsck.fat -n " + quoted(cut_image));
        ASSERT_EQ(unexpected_complaints(fsck.output), "") << fsck.output;

        const Files& before = states[step];
        const Files& after = states[step + 1];
        const Files now = files_of(image);
        std::set<std::string> names;
        for (const Files* f : {&before, &after, &now}) {
            for (const auto& [name, content] : *f) {
                names.insert(name);
            }
        }
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const auto was = before.find(name);
            const auto will = after.find(name);
            const auto is = now.find(name);
            const bool new_or_rewritten =
                was == before.end() || steps[step].rewritten.count(name) > 0;
            if (is == now.end()) {
                // A name may be missing only if the step was creating it or was going to take it
                // away.
                EXPECT_TRUE(was == before.end() || will == after.end()) << "a whole file vanished";
                continue;
            }
            const bool as_before = was != before.end() && is->second == was->second;
            const bool as_after = will != after.end() && is->second == will->second;
            // For example, NEW.TXT may hold 3000 of its 9000 bytes. An empty file counts as a
            // beginning too, but one longer than the new content does not.
            const bool part_of_new = new_or_rewritten && will != after.end() &&
                                     will->second.compare(0, is->second.size(), is->second) == 0;
            // Made and gone again within the step (a folder made to be removed).
            const bool passing = was == before.end() && will == after.end();
            EXPECT_TRUE(as_before || as_after || part_of_new || passing)
                << "holds " << is->second.size() << " bytes";
        }
        // A moved file is whole in one place at least.
        if (std::string(steps[step].what).find("move") != std::string::npos) {
            // The checks above would accept a move that lost both names, the old one as taken away
            // and the new one as not yet made. The step is found by its text, so no other label
            // may contain "move", not even inside "remove".
            const std::string moved = before.at("NEW.TXT");
            EXPECT_TRUE((now.count("NEW.TXT") != 0 && now.at("NEW.TXT") == moved) ||
                        (now.count("MANY/MOVED.TXT") != 0 && now.at("MANY/MOVED.TXT") == moved));
        }
        if (HasFatalFailure() || HasNonfatalFailure()) {
            break; // one broken image shows the fault; the rest would repeat it
        }
    }
}

// The disk that holds the image fills while a new file is written over an
// old one set aside, and then has room again: whichever write failed, the
// partial file can be removed and the old one renamed back, whole, and the
// volume is sound but for lost clusters.
TEST_P(FatFaults, AFailedWriteLeavesTheUndoPossible) {
    TempDir dir;
    const fs::path base_image = make_image(dir.path(), GetParam());
    const std::string old = pattern(9000, 21);
    {
        auto v = open_volume(base_image);
        ASSERT_TRUE(v);
        ASSERT_EQ(put_file(*v, path({"PACK.LZH"}), old), Error::None);
    }
    const std::vector<std::uint8_t> base = read_bytes(base_image);
    const std::string fresh = pattern(60000, 22);
    const auto replace = [&](fat::Volume& v) {
        const std::uint64_t from = v.writes();
        EXPECT_EQ(v.rename(path({"PACK.LZH"}), path({"^WZV0000.OLD"})), Error::None);
        const Error wrote = put_file(v, path({"^WZV0000.$$$"}), fresh);
        return std::pair{wrote, v.writes() - from};
    };
    std::uint64_t writes = 0;
    {
        std::vector<std::uint8_t> image = base;
        std::string error;
        auto v = fat::Volume::open_bytes(image, {}, error);
        ASSERT_TRUE(v) << error;
        writes = replace(*v).second;
    }
    const fs::path cut_image = dir.path() / "cut.img";
    for (std::uint64_t n = 2; n <= writes; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " fails");
        std::vector<std::uint8_t> image = base;
        {
            fat::Options options;
            std::string error;
            auto probe = fat::Volume::open_bytes(image, options, error);
            ASSERT_TRUE(probe) << error;
            options.fail_only_write = probe->writes() + n;
            probe.reset();
            auto v = fat::Volume::open_bytes(image, options, error);
            ASSERT_TRUE(v) << error;
            const auto [wrote, made] = replace(*v);
            EXPECT_NE(wrote, Error::None) << "the failed write is told";
            // The undo: what was written goes (unless its entry never
            // was), the old file takes its name.
            const Error removed = v->remove(path({"^WZV0000.$$$"}));
            EXPECT_TRUE(removed == Error::None || removed == Error::NotFound)
                << fat::describe(removed);
            EXPECT_EQ(v->rename(path({"^WZV0000.OLD"}), path({"PACK.LZH"})), Error::None);
        }
        EXPECT_EQ(files_of(image), (Files{{"PACK.LZH", old}}));
        write_bytes(cut_image, image);
        const Shell fsck = run("fsck.fat -n " + quoted(cut_image));
        ASSERT_EQ(unexpected_complaints(fsck.output), "") << fsck.output;
        if (HasFailure()) {
            break;
        }
    }
}

// 256 KB gives a FAT12 volume, and 8224 KB lies just past the size where FAT16 begins.
INSTANTIATE_TEST_SUITE_P(Fat12AndFat16, FatFaults, ::testing::Values(256U, 8224U), type_name);

} // namespace
