// A run that dies at any moment loses nothing. Each job runs in a forked
// child that ends (`_exit`, no clean-up) at its nth DOS call or FAT write;
// then any command starts on the store, and (once the lists are in step,
// as the e-mail application keeps them) every file is as before the job or
// as after it, each record agrees with its file, nothing of the dead run is
// left and the volume is sound but for lost clusters. Every death
// point is walked with ZORVELT_CRASH_WALK=all; otherwise a spread sample.

#include "common/death_point.h"
#include "docstore/records.h"
#include "dos_names.h"
#include "machine/machine.h"
#include "settings/settings.h"
#include "test_support/host_run.h"
#include "tool_run_fixture.h"

#include <cstdlib>
#include <map>
#include <set>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>; // DOS path -> bytes

// The order is also the index into the names in case_name.
enum class Medium { Folder, Fat12, Fat16 };

// A job the walk can kill. The store is not among its arguments, as run_on adds it for whichever
// copy is used, and empty answers mean that no answers file is passed at all.
struct Job {
    const char* name;
    std::vector<std::string> args;
    std::string answers;
    // Runs on the base store before the job (arguments and answers).
    std::vector<std::pair<std::vector<std::string>, std::string>> setup;
};

const std::string kIntoMail = "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[MAIL]\"\nclick 1\n";
// The full script for a new archive: folder, title and file name, then the closing dialog. The
// file name is what makes the NOTES.LZH that the decompress job opens after its setup.
const std::string kNewNotes = kIntoMail +
                              "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE76 \"資料\"\ntype 0xE77 \"notes\"\n"
                              "click 1\nkey enter\ndialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n";
const std::vector<std::string> kCompressBoth = {"compress", "--folder", "D:\\DATA\\MAIL",
                                                "NOTE.TXT", "REPORT.UST"};

// Finds a job by the name that the test parameter carries. The list is built on the first call and
// lives to the end of the program, so the reference stays valid; a name that is not in it throws.
// Where a job needs an archive or a menu entry to exist, its setup makes it first.
const Job& job_named(const std::string& name) {
    static const std::vector<Job> jobs = {
        {"compress_new", kCompressBoth, kNewNotes, {}},
        {"compress_overwrite",
         {"compress", "--folder", "D:\\DATA\\MAIL", "REPORT.UST", "SHOPPING.MEM"},
         kIntoMail + "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE76 \"新しい題\"\ntype 0xE77 \"notes\"\n"
                     "click 1\nbox \"上書きしますか\"\nanswer yes\nkey enter\n"
                     "dialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n",
         {{kCompressBoth, kNewNotes}}},
        {"decompress",
         {"decompress", "--folder", "D:\\DATA\\MAIL", "NOTES.LZH"},
         "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[受信BOX]\"\nclick 1\nkey enter\n"
         "box \"正常に終了しました\"\nanswer ok\n",
         {{kCompressBoth, kNewNotes}}},
        {"menu_add", {"register"}, "box \"メニューを追加\"\nanswer ok\n", {}},
        {"menu_remove",
         {"register"},
         "dialog \"単体起動\"\nclick 0x1645\nanswer ok\n",
         {{{"register"}, "box \"メニューを追加\"\nanswer ok\n"}}},
        {"store_sync", {"store", "sync", "D:\\DATA\\MAIL"}, "", {}},
    };
    for (const Job& j : jobs) {
        if (name == j.name) {
            return j;
        }
    }
    throw std::runtime_error("no job " + name);
}

bool walk_all() {
    const char* mode = std::getenv("ZORVELT_CRASH_WALK");
    return mode != nullptr && std::string(mode) == "all";
}

// Test names in GoogleTest may hold only letters, digits and underscores, which is why the parts
// are plain and joined by an underscore, as in menu_add_fat12.
std::string case_name(const std::tuple<std::string, Medium>& param) {
    const char* medium[] = {"folder", "fat12", "fat16"};
    return std::get<0>(param) + "_" + medium[static_cast<int>(std::get<1>(param))];
}

std::string test_name(const ::testing::TestParamInfo<std::tuple<std::string, Medium>>& info) {
    return case_name(info.param);
}

// Kills store init at a chosen point. It needs no prepared base store as CrashWalk does, since the
// store is what the run makes; init_child forks, arms the death point in the child and sends back
// over a pipe how many points were passed.
class StoreInitWalk : public tool_run_test::ToolRun {
protected:
    // Runs `store init` in a child dying at its nth point (0: never).
    int init_child(const std::vector<std::string>& args, std::uint64_t nth,
                   std::uint64_t* ticks = nullptr) {
        int pipe_fds[2];
        EXPECT_EQ(::pipe(pipe_fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_fds[0]);
            // Set after the fork, so only the child counts and dies; the parent goes on with runs
            // of its own untouched.
            terminal::set_death_point(nth);
            const int status = run(args);
            const std::uint64_t passed = terminal::death_ticks();
            // Reached only when the run lives to its end, so the count doubles as the sign that it
            // did.
            [[maybe_unused]] const ssize_t put = ::write(pipe_fds[1], &passed, sizeof passed);
            ::_exit(status);
        }
        ::close(pipe_fds[1]);
        std::uint64_t passed = 0;
        // The parent's own write end is closed by now. Were it open, the read would wait for ever
        // on a child that died without writing; as it is, the pipe ends and the read comes back
        // short.
        const bool told = ::read(pipe_fds[0], &passed, sizeof passed) == sizeof passed;
        ::close(pipe_fds[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (ticks != nullptr) {
            *ticks = told ? passed : 0;
        }
        // A child ended by a signal gives -1, which no exit status can equal, so a real crash is
        // not taken for the planned death.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Prepares one base store per job and medium, then lets each run that may die work on a fresh
// copy, so a death never touches the state the next one starts from. The files are read back
// through the DOS calls, which makes the same checks serve a folder and a FAT image.
class CrashWalk : public tool_run_test::ToolRun,
                  public ::testing::WithParamInterface<std::tuple<std::string, Medium>> {
protected:
    void SetUp() override {
        ToolRun::SetUp();
        // A failed ASSERT returns only from the function it stands in, so the outcome of the
        // base's SetUp has to be asked for here.
        if (HasFatalFailure()) {
            return;
        }
        m_base = m_store;
        // The move comes before the setup jobs, so their files are written on the medium under
        // test.
        if (medium() != Medium::Folder) {
            move_main_unit_to_image();
        }
        const Job& job = job_named(std::get<0>(GetParam()));
        for (const auto& [args, answers] : job.setup) {
            ASSERT_EQ(run_on(m_base, args, answers), 0) << m_err.str() << m_out.str();
        }
        if (job.name == std::string("store_sync")) {
            // Two files without records, and a record whose file is gone.
            with_machine(m_base, [](terminal::Machine& m) {
                put(m.dos(), "D:\\DATA\\MAIL\\NEW1.TXT", std::string(3000, 'a'));
                put(m.dos(), "D:\\DATA\\MAIL\\NEW2.TXT", std::string(70000, 'b'));
                m.dos().remove("D:\\DATA\\MAIL\\REPORT.UST");
            });
        }
    }

    Medium medium() const { return std::get<1>(GetParam()); }

    // Writes a host string to a file through the DOS calls. It returns void because ASSERT needs
    // that. Empty bytes still create the file, as only the loop is skipped.
    static void put(platform::Dos& dos, const std::string& path, const std::string& bytes) {
        platform::FileHandle file = 0;
        ASSERT_EQ(dos.create(path.c_str(), 0, 0, file), 0) << path;
        // The count of a DOS write is 16 bits wide, so the bytes go in pieces of at most 0x8000:
        // the 70000 of NEW2.TXT are written as 32768, 32768 and 4464.
        for (std::size_t at = 0; at < bytes.size(); at += 0x8000) {
            const auto n =
                static_cast<std::uint16_t>(std::min<std::size_t>(0x8000, bytes.size() - at));
            std::uint16_t done = 0;
            ASSERT_EQ(dos.write(file, bytes.data() + at, n, done), 0);
            ASSERT_EQ(done, n);
        }
        ASSERT_EQ(dos.close(file), 0);
    }

    // Opens the store for the length of one call. The machine is gone when this returns, so the
    // callback must not keep a reference to it. If the store does not open, the callback is not
    // run.
    static void with_machine(const fs::path& store,
                             const std::function<void(terminal::Machine&)>& use) {
        terminal::MachineOptions options;
        options.store = store;
        std::string error;
        std::unique_ptr<terminal::Machine> machine = terminal::Machine::open(options, error);
        ASSERT_TRUE(machine) << error;
        use(*machine);
    }

    // The main unit on a FAT image: what the folder store's D holds is
    // copied into it through the DOS.
    void move_main_unit_to_image() {
        const bool fat12 = medium() == Medium::Fat12;
        const fs::path image = m_base / "main.img";
        // mkfs.fat takes the size in blocks of 1024 bytes, so the images are 3 MiB and 16 MiB; -F
        // fixes the FAT width instead of leaving it to the size.
        ASSERT_EQ(test_support::host_status(
                      "mkfs.fat -C " + std::string(fat12 ? "-F 12 " : "-F 16 ") + "'" +
                      image.string() + "' " + (fat12 ? "3072" : "16384") + " >/dev/null"),
                  0);
        const fs::path folder = m_base / "D";
        fs::rename(folder, m_root / "D-folder");
        terminal::SettingsResult loaded = terminal::load_settings(m_base / "terminal.conf");
        ASSERT_TRUE(loaded.settings) << loaded.error;
        // A relative name, so that each copy of the store uses the image inside that copy. A full
        // path would send the children back to the base's image.
        loaded.settings->drive_d_image = "main.img";
        std::ofstream(m_base / "terminal.conf", std::ios::trunc)
            << terminal::format_settings(*loaded.settings);
        with_machine(m_base, [this](terminal::Machine& m) {
            copy_into(m.dos(), m_root / "D-folder", "D:");
        });
    }

    // Copies a host tree, recursing into folders. A folder is made before what it holds, and names
    // change from the host's UTF-8 to the Shift JIS that the DOS paths use.
    void copy_into(platform::Dos& dos, const fs::path& host, const std::string& dos_folder) {
        for (const auto& e : fs::directory_iterator(host)) {
            const std::string name = app::utf8_to_sjis(e.path().filename().string());
            const std::string path = dos_folder + "\\" + name;
            if (e.is_directory()) {
                ASSERT_EQ(dos.make_directory(path.c_str()), 0) << path;
                copy_into(dos, e.path(), path);
            } else {
                std::ifstream in(e.path(), std::ios::binary);
                put(dos, path, std::string(std::istreambuf_iterator<char>(in), {}));
            }
        }
    }

    // Builds the whole command line for one store. The answers file lies beside the stores, not
    // inside one, so it is not part of what is compared.
    int run_on(const fs::path& store, std::vector<std::string> args, const std::string& answers) {
        std::vector<std::string> full{"--store", store.string()};
        if (!answers.empty()) {
            std::ofstream(m_root / "answers.txt") << answers;
            full.insert(full.end(), {"--answers", (m_root / "answers.txt").string()});
        }
        full.insert(full.end(), args.begin(), args.end());
        return run(full);
    }

    // Runs the job in a child on a copy of the base store, dying at its
    // nth point (0: never). Answers the child's exit status; `ticks` gets
    // how many points the whole job passed when it ran to its end.
    int run_child(const fs::path& store, std::uint64_t nth, std::uint64_t* ticks = nullptr) {
        // An old copy has to go first: cp -a onto a folder that exists would put the base inside
        // it rather than replace it.
        fs::remove_all(store);
        EXPECT_EQ(
            test_support::host_status("cp -a '" + m_base.string() + "' '" + store.string() + "'"),
            0);
        int pipe_fds[2];
        EXPECT_EQ(::pipe(pipe_fds), 0);
        // Text still in the buffer would be inherited by the child and could be printed twice.
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_fds[0]);
            const Job& job = job_named(std::get<0>(GetParam()));
            // Armed after the copy and the fork, so the copying passes no points and the count
            // belongs to this one run.
            terminal::set_death_point(nth);
            const int status = run_on(store, job.args, job.answers);
            const std::uint64_t passed = terminal::death_ticks();
            [[maybe_unused]] const ssize_t put = ::write(pipe_fds[1], &passed, sizeof passed);
            ::_exit(status);
        }
        ::close(pipe_fds[1]);
        std::uint64_t passed = 0;
        const bool told = ::read(pipe_fds[0], &passed, sizeof passed) == sizeof passed;
        ::close(pipe_fds[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (ticks != nullptr) {
            *ticks = told ? passed : 0;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Every file of drive D with its bytes, read through the DOS.
    static void read_tree(platform::Dos& dos, const std::string& folder, Files& files) {
        platform::FindData found;
        const std::string pattern = folder + "\\*.*";
        // Subfolders wait here until the listing is done, so no second search starts while this
        // one is in progress.
        std::vector<std::string> inner;
        for (std::uint16_t e = dos.find_first(pattern.c_str(), 0x16, found); e == 0;
             e = dos.find_next(found)) {
            const std::string name = found.name;
            if (name == "." || name == "..") {
                continue;
            }
            const std::string path = folder + "\\" + name;
            if ((found.attributes & platform::attribute::kDirectory) != 0) {
                inner.push_back(path);
                continue;
            }
            platform::FileHandle file = 0;
            std::string bytes;
            if (dos.open(path.c_str(), 0, file) == 0) {
                char buffer[0x8000];
                std::uint16_t got = 0;
                while (dos.read(file, buffer, sizeof buffer, got) == 0 && got > 0) {
                    bytes.append(buffer, got);
                }
                dos.close(file);
            }
            files[path] = bytes;
        }
        for (const std::string& path : inner) {
            read_tree(dos, path, files);
        }
    }

    Files files_of(const fs::path& store) {
        Files files;
        with_machine(store, [&files](terminal::Machine& m) { read_tree(m.dos(), "D:", files); });
        return files;
    }

    // The lists are left out of the comparison of bytes, as a recovered list may mix old and new
    // records. check_state looks at the records of DIRINFO.SYS one by one instead.
    static bool is_list(const std::string& path) {
        return path.ends_with("\\DIRINFO.SYS") || path.ends_with("\\DATAINFO.SYS") ||
               path.ends_with("\\ADRINFO.SYS");
    }

    // The document records of each DIRINFO.SYS: folder -> name -> 75 bytes.
    using Records = std::map<std::string, std::map<std::string, std::string>>;
    // Cuts each DIRINFO.SYS into records: 8 bytes of header, then 75 for each. A file of 158 bytes
    // has room for 2, as 8 + 75 * 2 = 158; if its header claims 3, the size check ends the loop at
    // 2. A file shorter than the header is skipped.
    static Records records_of(const Files& files) {
        Records records;
        for (const auto& [path, bytes] : files) {
            if (!path.ends_with("\\DIRINFO.SYS") || bytes.size() < 8) {
                continue;
            }
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            const std::uint32_t count = docstore::decode_info_header(data).count;
            // The 12 characters cut off are the backslash and DIRINFO.SYS, which leaves the
            // folder's path as the key.
            auto& folder = records[path.substr(0, path.size() - 12)];
            for (std::uint32_t i = 0; i < count && 8 + 75 * (i + 1) <= bytes.size(); ++i) {
                const std::string record = bytes.substr(8 + 75 * i, 75);
                folder[record.substr(0, record.find('\0'))] = record;
            }
        }
        return records;
    }

    static std::string title_of(const std::string& record) {
        const std::string title = record.substr(13, 31);
        return title.substr(0, title.find('\0'));
    }

    // What a dead run may leave after the next start: each file as before or
    // as after, records that agree, nothing else.
    void check_state(const Files& before, const Files& after, const Files& now) {
        for (const auto& [path, bytes] : now) {
            if (is_list(path)) {
                continue;
            }
            const auto b = before.find(path);
            const auto a = after.find(path);
            const bool as_before = b != before.end() && b->second == bytes;
            const bool as_after = a != after.end() && a->second == bytes;
            EXPECT_TRUE(as_before || as_after)
                << path << " (" << bytes.size() << " bytes) is neither as before nor as after";
        }
        for (const auto& [path, bytes] : before) {
            if (!is_list(path) && now.count(path) == 0) {
                // A file may be gone only if the finished job removes it as well. The reverse, a
                // new file that is not there yet, is fine and not checked.
                EXPECT_EQ(after.count(path), 0U) << path << " is lost";
            }
        }
        const Records rb = records_of(before);
        const Records ra = records_of(after);
        const Records rn = records_of(now);
        for (const auto& [folder, records] : rn) {
            std::set<std::string> seen;
            for (const auto& [name, record] : records) {
                const std::string path = folder + "\\" + name;
                const auto file = now.find(path);
                // True if a snapshot holds this very record and the record's file there is in the
                // state it is in now: the same bytes, or missing in both. Looking at both together
                // catches a mix, such as the new title of an overwritten archive beside its old
                // bytes.
                const auto recorded = [&](const Records& r, const Files& f) {
                    const auto in = r.find(folder);
                    const auto fb = f.find(path);
                    return in != r.end() && in->second.count(name) != 0 &&
                           in->second.at(name) == record &&
                           (file == now.end() ? fb == f.end()
                                              : fb != f.end() && fb->second == file->second);
                };
                EXPECT_TRUE(recorded(rb, before) || recorded(ra, after))
                    << path << ": its record \"" << app::sjis_to_utf8(title_of(record))
                    << "\" belongs to neither the file as before nor as after";
            }
        }
        // A file as after whose record there carries a title has it now too.
        for (const auto& [folder, records] : ra) {
            for (const auto& [name, record] : records) {
                const std::string path = folder + "\\" + name;
                const auto file = now.find(path);
                const auto b = before.find(path);
                // Passed over are files that are gone, records without a title, files the job left
                // unchanged and files not in their final state; what remains is new content whose
                // title must have come with it.
                if (file == now.end() || title_of(record).empty() ||
                    (b != before.end() && b->second == file->second) ||
                    after.at(path) != file->second) {
                    continue;
                }
                const auto in = rn.find(folder);
                EXPECT_TRUE(in != rn.end() && in->second.count(name) != 0 &&
                            in->second.at(name) == record)
                    << path << " is as after but has lost its record";
            }
        }
    }

    void check_volume(const fs::path& store) {
        if (medium() == Medium::Folder) {
            return;
        }
        // With -n fsck.fat only reports and writes nothing. Its status is not used, since lost
        // clusters, which are allowed, count as errors too; the text decides.
        const std::string out =
            test_support::run_host("fsck.fat -n '" + (store / "main.img").string() + "' 2>&1")
                .output;
        std::istringstream lines(out);
        std::string line;
        bool in_report = false;
        while (std::getline(lines, line)) {
            // The version line, the image's name, and its summary pass.
            if (line.starts_with("fsck.fat ") || line.find("main.img") != std::string::npos ||
                line.find(" files, ") != std::string::npos) {
                continue;
            }
            // This names what is allowed, so a message not foreseen here fails. Indented lines
            // pass because they carry the details of the message above them.
            const bool lost = line.find("Reclaimed") != std::string::npos ||
                              line.find("unused clusters") != std::string::npos ||
                              line.find("Free cluster summary") != std::string::npos ||
                              line.find("Leaving filesystem unchanged") != std::string::npos ||
                              line.find("No changes have been made") != std::string::npos ||
                              line.starts_with("  ") || line.empty();
            in_report = in_report || !lost;
            EXPECT_TRUE(lost) << "fsck.fat -n: " << line << "\n" << out;
        }
    }

    fs::path m_base;
};

TEST_P(CrashWalk, ADeathAtAnyPointLosesNothing) {
    const fs::path before_store = m_root / "before";
    const fs::path after_store = m_root / "after";
    const fs::path work = m_root / "work";
    std::uint64_t points = 0;
    // The run with point 0 never dies: it gives both the finished state and the number of points
    // to walk.
    ASSERT_EQ(run_child(after_store, 0, &points), 0) << "the job itself fails";
    ASSERT_GT(points, 0U);
    fs::remove_all(before_store);
    ASSERT_EQ(test_support::host_status("cp -a '" + m_base.string() + "' '" +
                                        before_store.string() + "'"),
              0);
    const Files before = files_of(before_store);
    const Files after = files_of(after_store);
    // Otherwise an unchanged store would pass as before and as after at once, and the walk would
    // prove nothing.
    ASSERT_NE(before, after) << "the job changed nothing";

    // Spread over the run, with the first and last points always.
    std::vector<std::uint64_t> deaths;
    // With 500 points the step is 500 / 24 = 20, which gives 1, 21 and on to 481, 25 in all, and
    // then 500 is added below. Under 24 points the division gives 0 and the step is raised to 1.
    const std::uint64_t step = walk_all() ? 1 : std::max<std::uint64_t>(1, points / 24);
    for (std::uint64_t n = 1; n <= points; n += step) {
        deaths.push_back(n);
    }
    if (deaths.back() != points) {
        deaths.push_back(points);
    }
    std::cerr << case_name(GetParam()) << ": " << points << " death points, walking "
              << deaths.size() << "\n";
    for (const std::uint64_t n : deaths) {
        SCOPED_TRACE("death at point " + std::to_string(n) + " of " + std::to_string(points));
        ASSERT_EQ(run_child(work, n), terminal::kDeathStatus);
        // Any command starts the recovery.
        ASSERT_EQ(run_on(work, {"store", "list", "D:\\DATA\\MAIL"}, ""), 0) << m_err.str();
        const std::string said = m_err.str();
        // The e-mail application keeps the lists in step before the tool
        // starts again: a file that came whole gets its record then.
        for (const char* folder : {"D:\\DATA\\MAIL", "D:\\DATA\\受信BOX"}) {
            ASSERT_EQ(run_on(work, {"store", "sync", folder}, ""), 0) << m_err.str();
        }
        check_state(before, after, files_of(work));
        check_volume(work);
        // A second start finds nothing more to do.
        ASSERT_EQ(run_on(work, {"store", "list", "D:\\DATA\\MAIL"}, ""), 0);
        EXPECT_EQ(m_err.str(), "") << "after the first start said:\n" << said;
        // The first bad point ends the walk, so its messages are not buried under those of the
        // points after it.
        if (HasFailure()) {
            break;
        }
    }
}

// A store init that dies leaves no store under the name, and the next
// start removes what it had made; a new init then makes the store whole.
TEST_F(StoreInitWalk, ADeathAtAnyPointLeavesNoHalfStore) {
    struct Row {
        const char* what;
        std::vector<std::string> extra; // after "store init DIR"
    };
    // The new store is made beside the fixture's own, in m_root, so that what it leaves there can
    // be listed.
    const fs::path dir = m_root / "new";
    const std::string image = (dir / "card.img").string();
    const fs::path outside = m_root / "card.img"; // beside the store: made, then gone again
    const Row rows[] = {
        {"a folder store", {}},
        {"a FAT12 card image in it", {"--card-image", image, "--card-image-size", "1M"}},
        {"a FAT16 card image in it", {"--card-image", image, "--card-image-size", "32M"}},
        {"a FAT16 card image beside it",
         {"--card-image", outside.string(), "--card-image-size", "32M"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args{"store", "init", dir.string()};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        std::uint64_t points = 0;
        ASSERT_EQ(init_child(args, 0, &points), 0);
        ASSERT_GT(points, 0U);
        ASSERT_TRUE(fs::exists(dir / "terminal.conf"));
        // The finished store goes, so the deaths below start from a name that does not exist. For
        // rows without the outside image the second removal finds nothing, which is no error.
        fs::remove_all(dir);
        fs::remove(outside);
        const std::uint64_t step = walk_all() ? 1 : std::max<std::uint64_t>(1, points / 12);
        std::cerr << "store init, " << row.what << ": " << points << " death points\n";
        for (std::uint64_t n = 1; n <= points; n += step) {
            SCOPED_TRACE("death at point " + std::to_string(n) + " of " + std::to_string(points));
            ASSERT_EQ(init_child(args, n), terminal::kDeathStatus);
            EXPECT_FALSE(fs::exists(dir)) << "a half store under its name";
            // Any command on it: no store there, and what the init made goes.
            EXPECT_EQ(run({"--store", dir.string(), "store", "list", "D:\\DATA\\MAIL"}), 1);
            EXPECT_NE(m_err.str().find("half-made store"), std::string::npos) << m_err.str();
            std::vector<std::string> beside;
            for (const auto& e : fs::directory_iterator(m_root)) {
                beside.push_back(e.path().filename().string());
            }
            // Comparing the whole listing catches leftovers under any name; only the fixture's own
            // store may be in it.
            EXPECT_EQ(beside, std::vector<std::string>{"store"}) << "something of the run is left";
            if (HasFailure()) {
                break;
            }
        }
        // This run has no death point, and shows that nothing left by the deaths before it stands
        // in its way.
        ASSERT_EQ(run(args), 0) << m_err.str();
        EXPECT_EQ(run({"--store", dir.string(), "store", "list", "D:\\DATA\\MAIL"}), 0)
            << m_err.str();
        fs::remove_all(dir);
        fs::remove(outside);
    }
}

// Six jobs on three media give 18 tests. The names have to match those in job_named, which throws
// for others.
INSTANTIATE_TEST_SUITE_P(
    Jobs, CrashWalk,
    ::testing::Combine(::testing::Values("compress_new", "compress_overwrite", "decompress",
                                         "menu_add", "menu_remove", "store_sync"),
                       ::testing::Values(Medium::Folder, Medium::Fat12, Medium::Fat16)),
    test_name);

} // namespace
