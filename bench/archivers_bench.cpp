// Our archivers against their peers, in the same run on the same corpora.
// Counters: time_vs_<peer> (our time / the peer's) and size_vs_<peer> or
// ratio (packed / original). Extraction of -lh1- and -lh7- is measured
// against Debian's lhasa. Run from the project root:
//   build/<dir>/bench/archivers_bench --benchmark_filter=. --benchmark_min_time=1

#include "archivers/archivers.h"
#include "archivers/lzh_member.h"
#include "archivers_corpora.h"
#include "dos/dos_machine.h"
#include "lh5/encoder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The position here is the benchmark argument: state.range(0) of 3 picks "small". The ranges
// registered at the end count on this order, so a new corpus goes after the last one, and its name
// must be one that bench_corpora::corpus knows how to make.
const char* const kCorpora[] = {"text", "elf", "random", "small", "sjis"};

// A corpus is either one file or a folder of files; both come back as a list, so callers need not
// tell them apart.
std::vector<fs::path> files_of(const fs::path& corpus) {
    std::vector<fs::path> out;
    if (fs::is_directory(corpus)) {
        for (const auto& e : fs::directory_iterator(corpus)) {
            out.push_back(e.path());
        }
        // directory_iterator gives entries in no set order; sorting keeps the member order, and so
        // the archive, the same from run to run.
        std::sort(out.begin(), out.end());
    } else {
        out.push_back(corpus);
    }
    return out;
}

// Puts a space before each name, so the result can follow a command word directly. The names are
// bare and unquoted: the command has to change to their folder first, and they must hold no blanks
// or shell characters.
std::string joined(const std::vector<fs::path>& files) {
    std::string s;
    for (const auto& f : files) {
        s += ' ';
        s += f.filename().string();
    }
    return s;
}

// Runs the command through the shell and gives its wall time, the start of the shell and of the
// program included. A non-zero status gives -1, which no real run can, so a caller can tell
// failure by the sign.
double seconds_of(const std::string& command) {
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0) {
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Ratios of our time to the peer's, one per iteration (each pair run back to
// back): their spread shows how far the machine's load moved them.
class Ratios {
public:
    // Ours at 2 s against a peer's 4 s is kept as 0.5: below 1 means ours was faster.
    void add(double ours, double peer) { m_values.push_back(ours / peer); }
    void report(benchmark::State& state, const std::string& name) {
        // front() and back() need at least one value; a row without a finished pair gets no
        // counters.
        if (m_values.empty()) {
            return;
        }
        // Sorted, the ends are the extremes and the middle is the median: of seven values, index 7
        // / 2 = 3, the fourth. An even count takes the upper of the two middle ones.
        std::sort(m_values.begin(), m_values.end());
        state.counters[name + "_min"] = m_values.front();
        state.counters[name + "_median"] = m_values[m_values.size() / 2];
        state.counters[name + "_max"] = m_values.back();
    }

private:
    std::vector<double> m_values;
};

// LZH archive of the corpus as LHA.EXE writes it, in memory.
std::size_t our_archive(const std::vector<fs::path>& files, std::size_t& original,
                        const lh5::EncoderSettings& coding = {}) {
    std::vector<std::uint8_t> out;
    // The caller passes the same variable on every iteration; without this reset the sum would
    // grow by a whole corpus each time and spoil the ratio.
    original = 0;
    for (const auto& f : files) {
        const auto data = bench_corpora::read_file(f);
        original += data.size();
        terminal::archivers::LzhMemberInput in;
        in.name = f.filename().string();
        in.data = data;
        in.coding = coding;
        terminal::archivers::build_lzh_member(in, out);
    }
    // The one more is the zero byte that ends an LZH archive; it is counted here, not written to
    // `out`.
    return out.size() + 1;
}

// Our archive of the corpus coded by `coding` against gzip -6 on its files.
void lh5_vs_gzip6(benchmark::State& state, const lh5::EncoderSettings& coding) {
    const fs::path corpus = bench_corpora::corpus(kCorpora[state.range(0)]);
    const auto files = files_of(corpus);
    double ours = 0;
    double peer = 0;
    Ratios ratios;
    std::size_t size = 0;
    std::size_t original = 0;
    for (auto _ : state) {
        // Our time takes in reading the files from disk, as gzip's does; the start of a process is
        // in gzip's time alone.
        const auto t0 = Clock::now();
        size = our_archive(files, original, coding);
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        // The rows are registered with UseManualTime, so this is the time they report; the peer's
        // run further down in the same iteration stays out of it.
        state.SetIterationTime(t);
        ours += t;
        // Put together by appending: GCC 12 warns falsely on `"literal" + string`.
        std::string command = "cd ";
        command += corpus.parent_path().string();
        command += '/';
        // gzip is given bare names, so the shell first goes to the folder that holds them. For
        // "small" the command is `cd <root>/small && gzip -6 -c F000.TXT F001.TXT ...`, for "text"
        // it is `cd <root>/. && gzip -6 -c text`; the output is thrown away in both.
        if (fs::is_directory(corpus)) {
            command += corpus.filename().string();
            command += " && gzip -6 -c";
            command += joined(files);
        } else {
            command += ". && gzip -6 -c ";
            command += corpus.filename().string();
        }
        command += " > /dev/null";
        const double p = seconds_of(command);
        peer += p;
        ratios.add(t, p);
    }
    // Quotient of the sums, in which a slow iteration weighs more; the counters from `ratios`
    // treat every pair alike. The two drift apart when the load changes during the row.
    state.counters["time_vs_gzip6"] = ours / peer;
    ratios.report(state, "vs_gzip6");
    // Both sizes are those of the last iteration, which packs the same files as the ones before
    // it. 5 MiB from 20 MiB shows as 0.25.
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(original);
    state.SetLabel(kCorpora[state.range(0)]);
}

void BM_Lh5_vs_gzip6(benchmark::State& state) {
    // The empty braces are a default EncoderSettings, the same coding that our_archive falls back
    // on for the jlha row.
    lh5_vs_gzip6(state, {});
}

// The optimal parse (LHA.EXE -S), and -lh6-, -lh7- (-M6, -M7, which take it).
void BM_Lh5Smallest_vs_gzip6(benchmark::State& state) {
    lh5::EncoderSettings coding;
    // Only the parse differs from the plain row, so the gap between the two rows is what the
    // optimal parse costs in time and saves in size.
    coding.parse = lh5::Parse::kOptimal;
    lh5_vs_gzip6(state, coding);
}
void BM_Lh6_vs_gzip6(benchmark::State& state) {
    lh5::EncoderSettings coding;
    // Only the method is set; the parse stays as EncoderSettings has it by default.
    coding.method = lh5::Method::kLh6;
    lh5_vs_gzip6(state, coding);
}
void BM_Lh7_vs_gzip6(benchmark::State& state) {
    lh5::EncoderSettings coding;
    coding.method = lh5::Method::kLh7;
    lh5_vs_gzip6(state, coding);
}

// Compares our archive built in memory with one that jlha writes to disk; jlha's time also holds
// its start through the shell.
void BM_Lh5_vs_jlha(benchmark::State& state) {
    const fs::path corpus = bench_corpora::corpus(kCorpora[state.range(0)]);
    const auto files = files_of(corpus);
    // joined() gives bare names, so jlha has to run where the files are: in the corpus itself when
    // it is a folder, else in the folder around it.
    const fs::path dir = fs::is_directory(corpus) ? corpus : corpus.parent_path();
    const fs::path jlha_out = bench_corpora::root() / "jlha.lzh";
    double ours = 0;
    double peer = 0;
    std::size_t size = 0;
    std::size_t original = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        size = our_archive(files, original);
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(t);
        ours += t;
        // `jlha a` adds to an archive that is already there; a leftover one would change both the
        // work that is timed and the size compared below.
        fs::remove(jlha_out);
        const double p = seconds_of("cd " + dir.string() + " && jlha a " + jlha_out.string() +
                                    joined(files) + " > /dev/null 2>&1");
        // A missing jlha also ends here, as the shell then returns a non-zero status. Going on
        // would add -1 to the sum and ask for the size of an archive that may not exist.
        if (p < 0) {
            state.SkipWithError("jlha (jlha-utils) did not run");
            return;
        }
        peer += p;
    }
    state.counters["time_vs_jlha"] = ours / peer;
    state.counters["size_vs_jlha"] =
        static_cast<double>(size) / static_cast<double>(fs::file_size(jlha_out));
    state.SetLabel(kCorpora[state.range(0)]);
}

// A terminal store with the corpus in D:\DATA\MAIL and the archivers.
struct Terminal {
    // One fixed path for every Terminal: two alive at once would wipe each other's files.
    fs::path store = bench_corpora::root() / "store";
    terminal::Settings settings;
    terminal::ProgramRegistry registry;
    // Made from the store, the settings and the registry's address, so those are declared before
    // it and have to outlive it. The unique_ptr and the destructor below keep a Terminal from
    // being copied or moved, so the address stays good.
    std::unique_ptr<terminal::DosMachine> dos;
    std::vector<std::string> names;

    explicit Terminal(const std::vector<fs::path>& files) {
        // Clears what an interrupted run may have left, since the destructor did not get to do it
        // then.
        fs::remove_all(store);
        // Each drive letter is a folder of the store: D:\DATA\MAIL is store/D/DATA/MAIL on the
        // host, which is how the benchmarks reach the same files from both sides.
        for (const char* d : {"A", "D", "I", "J"}) {
            fs::create_directories(store / d);
        }
        fs::create_directories(store / "D/DATA/MAIL");
        fs::create_directories(store / "D/DATA/OUT");
        fs::create_directories(store / "D/DATA/ZORVELT");
        // The .EXE files hold marker_text's text, not program code; the archivers themselves come
        // from the registry filled below.
        for (const char* p : {"LHA", "PKZIP", "PKUNZIP"}) {
            std::ofstream(store / "D/DATA/ZORVELT" / (std::string(p) + ".EXE"))
                << terminal::marker_text(p);
        }
        std::string list;
        for (const auto& f : files) {
            // Copies, so that nothing a program does in MAIL can touch the cached corpora.
            fs::copy_file(f, store / "D/DATA/MAIL" / f.filename());
            names.push_back(f.filename().string());
            // One bare name to a line, ended by CR LF. The names have no path, so they hold only
            // while D:\DATA\MAIL is the current directory, as set below.
            list += f.filename().string() + "\r\n";
        }
        std::ofstream(store / "D/DATA/ZORVELT/LIST.$$$", std::ios::binary) << list;
        // 1 GiB, ample room for a corpus of at most 20 MiB with its archive and the extracted
        // files beside it.
        settings.drive_d.capacity_bytes = 1024U * 1024U * 1024U;
        settings.drive_d.cluster_bytes = 32768;
        terminal::register_archivers(registry);
        dos = std::make_unique<terminal::DosMachine>(store, settings, &registry, nullptr);
        // INT 10h is the BIOS video service; the empty handler lets a program's screen calls
        // return with nothing done.
        dos->set_vector(0x10, [](platform::Registers&) {});
        // Drives count from A: as 0, so 3 is D:. With the directory set next, `*.*` and the names
        // in LIST.$$$ mean the corpus files.
        dos->set_current_drive(3);
        dos->change_directory("D:\\DATA\\MAIL");
    }
    ~Terminal() {
        // Members are destroyed after this body has run, so without the reset the machine would
        // still be alive while its folders are deleted.
        dos.reset();
        fs::remove_all(store);
    }
    // Starts a program by its DOS path and times the whole exec call. Both the result of exec and
    // the program's exit code must be 0; otherwise -1 comes back, the same sign of failure as from
    // seconds_of.
    double run(const std::string& program, const std::string& tail) {
        std::uint16_t code = 0;
        const std::string path = "D:\\DATA\\ZORVELT\\" + program + ".EXE";
        const auto t0 = Clock::now();
        const std::uint16_t r = dos->exec(path.c_str(), tail.c_str(), code);
        return r == 0 && code == 0 ? std::chrono::duration<double>(Clock::now() - t0).count() : -1;
    }
};

// LHA.EXE compressing the corpus on the terminal's DOS (files read and the
// archive written through it) against gzip -6 on the same files; the size
// against jlha's lh5 when jlha (jlha-utils) is installed.
void BM_Lha_vs_gzip6(benchmark::State& state) {
    const fs::path corpus = bench_corpora::corpus(kCorpora[state.range(0)]);
    const auto files = files_of(corpus);
    Terminal t(files);
    const fs::path mail = t.store / "D/DATA/MAIL";
    Ratios ratios;
    for (auto _ : state) {
        // The `a` command adds to an existing archive, so each iteration has to start without one.
        // The removal comes before the clock starts in run().
        fs::remove(t.store / "D/DATA/OUT/OUT.LZH");
        const double o = t.run("LHA", "a D:\\DATA\\OUT\\OUT.LZH *.*");
        if (o < 0) {
            state.SkipWithError("LHA failed");
            return;
        }
        state.SetIterationTime(o);
        // gzip reads the copies in the store, not the corpus itself, so both sides work on the
        // very same files.
        ratios.add(o, seconds_of("cd " + mail.string() + " && gzip -6 -c * > /dev/null"));
    }
    ratios.report(state, "vs_gzip6");
    // The archive of the last iteration is still in the store; its size on disk is taken, headers
    // and all.
    const auto packed = static_cast<double>(fs::file_size(t.store / "D/DATA/OUT/OUT.LZH"));
    std::uintmax_t original = 0;
    for (const auto& f : files) {
        original += fs::file_size(f);
    }
    state.counters["ratio"] = packed / static_cast<double>(original);
    const fs::path jlha_out = bench_corpora::root() / "jlha-job.lzh";
    fs::remove(jlha_out);
    // Run once, after the timed loop, as only the size is wanted. Without jlha the counter is left
    // out and the rest of the row stands.
    if (seconds_of("cd " + mail.string() + " && jlha a " + jlha_out.string() +
                   " * > /dev/null 2>&1") >= 0) {
        state.counters["size_vs_jlha"] = packed / static_cast<double>(fs::file_size(jlha_out));
    }
    state.SetLabel(kCorpora[state.range(0)]);
}

void BM_Pkzip_vs_zip6(benchmark::State& state) {
    const fs::path corpus = bench_corpora::corpus(kCorpora[state.range(0)]);
    const auto files = files_of(corpus);
    Terminal t(files);
    const fs::path peer_zip = bench_corpora::root() / "peer.zip";
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        fs::remove(t.store / "D/DATA/OUT/OUT.ZIP");
        // The @ names a list file: PKZIP takes its sources from LIST.$$$, while zip gets the same
        // files through the shell's `*`.
        const double o = t.run("PKZIP", " D:\\DATA\\OUT\\OUT.ZIP @D:\\DATA\\ZORVELT\\LIST.$$$");
        if (o < 0) {
            state.SkipWithError("PKZIP failed");
            return;
        }
        state.SetIterationTime(o);
        ours += o;
        // zip updates an archive it finds, so the old one has to go before each run, as OUT.ZIP
        // does above.
        fs::remove(peer_zip);
        peer += seconds_of("cd " + (t.store / "D/DATA/MAIL").string() + " && zip -q -6 " +
                           peer_zip.string() + " *");
    }
    state.counters["time_vs_zip6"] = ours / peer;
    state.counters["size_vs_zip6"] =
        static_cast<double>(fs::file_size(t.store / "D/DATA/OUT/OUT.ZIP")) /
        static_cast<double>(fs::file_size(peer_zip));
    state.SetLabel(kCorpora[state.range(0)]);
}

// Makes D:\DATA\OUT\<archive_name> of the corpus with `maker` (PKZIP's
// list form first, else LHA's); false when neither worked.
bool make_archive(Terminal& t, const char* maker, const char* archive_name) {
    // The second form runs only when the first gave a negative time. With LHA it comes to `a
    // D:\DATA\OUT\OUT.LZH *.*`.
    return t.run(maker, std::string(" D:\\DATA\\OUT\\") + archive_name +
                            " @D:\\DATA\\ZORVELT\\LIST.$$$") >= 0 ||
           t.run(maker, std::string("a D:\\DATA\\OUT\\") + archive_name + " *.*") >= 0;
}

// One extraction into an empty D:\DATA\X (clearing it is not timed); its
// seconds, or a negative value when it failed.
double extract_once(Terminal& t, const char* program, const char* options,
                    const char* archive_name) {
    // Emptied each time so that every iteration creates all its files anew and none meets a file
    // of the same name.
    fs::remove_all(t.store / "D/DATA/X");
    fs::create_directories(t.store / "D/DATA/X");
    return t.run(program,
                 std::string(options) + " D:\\DATA\\OUT\\" + archive_name + " D:\\DATA\\X\\");
}

// Extraction of the same archive by our program and by bsdtar.
void extract_vs_bsdtar(benchmark::State& state, const char* maker, const char* program,
                       const char* options, const char* archive_name) {
    const fs::path corpus = bench_corpora::corpus(kCorpora[state.range(0)]);
    const auto files = files_of(corpus);
    Terminal t(files);
    // Made once, before the loop: the making is not timed, and both sides then read one and the
    // same file.
    if (!make_archive(t, maker, archive_name)) {
        state.SkipWithError("making the archive failed");
        return;
    }
    const fs::path archive = t.store / "D/DATA/OUT" / archive_name;
    const fs::path peer_dir = bench_corpora::root() / "peer-x";
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        // Both extract into an empty folder; clearing it is no part of either time.
        const double o = extract_once(t, program, options, archive_name);
        if (o < 0) {
            state.SkipWithError("extraction failed");
            return;
        }
        state.SetIterationTime(o);
        ours += o;
        fs::remove_all(peer_dir);
        fs::create_directories(peer_dir);
        // bsdtar unpacks into the current directory, hence the cd, and the archive is named by its
        // full path.
        peer += seconds_of("cd " + peer_dir.string() + " && bsdtar -xf " + archive.string());
    }
    state.counters["time_vs_bsdtar"] = ours / peer;
    state.SetLabel(kCorpora[state.range(0)]);
}

void BM_LhaExtract_vs_bsdtar(benchmark::State& state) {
    extract_vs_bsdtar(state, "LHA", "LHA", "e ", "OUT.LZH");
}
void BM_PkunzipExtract_vs_bsdtar(benchmark::State& state) {
    extract_vs_bsdtar(state, "PKZIP", "PKUNZIP", "-d ", "OUT.ZIP");
}

// Extraction of an LZH archive made elsewhere (`host_archive`), by our
// LHA.EXE and by Debian's lhasa, in the same run.
void extract_vs_lhasa(benchmark::State& state, const fs::path& host_archive) {
    // No corpus is needed: MAIL and LIST.$$$ stay empty, and the archive is put into OUT by the
    // copy below.
    Terminal t({});
    const fs::path archive = t.store / "D/DATA/OUT/IN.LZH";
    std::error_code ec;
    // The fixed name IN.LZH fits DOS's 8.3 form whatever the host's file is called. With `ec` a
    // missing file skips the row instead of throwing.
    fs::copy_file(host_archive, archive, ec);
    if (ec) {
        state.SkipWithError("no archive to extract");
        return;
    }
    const fs::path peer_dir = bench_corpora::root() / "peer-x";
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        const double o = extract_once(t, "LHA", "e ", "IN.LZH");
        if (o < 0) {
            state.SkipWithError("extraction failed");
            return;
        }
        state.SetIterationTime(o);
        ours += o;
        fs::remove_all(peer_dir);
        fs::create_directories(peer_dir);
        // `x` extracts, `q` keeps lhasa quiet and `w=` names the folder to extract into, so no cd
        // is needed.
        const double p = seconds_of("lha xqw=" + peer_dir.string() + " " + archive.string());
        if (p < 0) {
            state.SkipWithError("lhasa failed");
            return;
        }
        peer += p;
    }
    state.counters["time_vs_lhasa"] = ours / peer;
}

// -lh1-: no Debian tool writes it, so the fixtures' archives (LHarc-era
// lengths, 1 MiB, and a Windows archiver's) are the input.
void BM_LhaExtractLh1_vs_lhasa(benchmark::State& state) {
    // Here state.range(0) counts these archives, not kCorpora; the row's DenseRange(0, 1) has to
    // match the length of this list.
    const char* const kArchives[] = {"lengths/lh1-1m.lzh", "lhmelt_16536/h1_lh1.lzh"};
    extract_vs_lhasa(state, fs::path(ZORVELT_FIXTURES_DIR) / "lzh" / kArchives[state.range(0)]);
    state.SetLabel(kArchives[state.range(0)]);
}

// -lh7-: the corpora archived by jlha (jlha-utils) with its -lh7- method.
void BM_LhaExtractLh7_vs_lhasa(benchmark::State& state) {
    const fs::path corpus = bench_corpora::corpus(kCorpora[state.range(0)]);
    const auto files = files_of(corpus);
    const fs::path dir = fs::is_directory(corpus) ? corpus : corpus.parent_path();
    // Kept in the corpora's root under a name of its own for each corpus, such as lh7-elf.lzh, so
    // that jlha runs only when the archive is not there yet.
    const fs::path lh7 =
        bench_corpora::root() / (std::string("lh7-") + kCorpora[state.range(0)] + ".lzh");
    if (!fs::exists(lh7) && seconds_of("cd " + dir.string() + " && jlha aqo7 " + lh7.string() +
                                       joined(files) + " > /dev/null 2>&1") < 0) {
        // A half-written archive would pass the exists() test on the next run and be measured as
        // if it were whole.
        fs::remove(lh7);
        state.SkipWithError("jlha (jlha-utils) did not run");
        return;
    }
    extract_vs_lhasa(state, lh7);
    state.SetLabel(kCorpora[state.range(0)]);
}

// Our extraction alone, many times over: a steady figure and a clean profile
// of the per-member cost, which the peer's run would blur.
void extract_alone(benchmark::State& state, const char* maker, const char* program,
                   const char* options, const char* archive_name) {
    // The corpus is fixed, so these rows take no argument and are registered without a range.
    const auto files = files_of(bench_corpora::corpus("small"));
    Terminal t(files);
    if (!make_archive(t, maker, archive_name)) {
        state.SkipWithError("making the archive failed");
        return;
    }
    for (auto _ : state) {
        const double o = extract_once(t, program, options, archive_name);
        if (o < 0) {
            state.SkipWithError("extraction failed");
            return;
        }
        state.SetIterationTime(o);
    }
    // The rate is files × iterations / time, and kInvert turns it into seconds per file. 500 files
    // in 30 iterations of 10 ms: 15000 / 0.3 s = 50000 a second, inverted 20 µs.
    state.counters["us_per_member"] = benchmark::Counter(
        static_cast<double>(files.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// LHA.EXE adding the small corpus (500 files of 1-8 KiB) alone: the
// per-member cost of reading the sources and writing the members.
void BM_LhaCompress_alone(benchmark::State& state) {
    const auto files = files_of(bench_corpora::corpus("small"));
    Terminal t(files);
    for (auto _ : state) {
        // Starts every iteration without an archive, so that adding does not turn into updating.
        fs::remove(t.store / "D/DATA/OUT/OUT.LZH");
        const double o = t.run("LHA", "a D:\\DATA\\OUT\\OUT.LZH *.*");
        if (o < 0) {
            state.SkipWithError("LHA failed");
            return;
        }
        state.SetIterationTime(o);
    }
    state.counters["us_per_member"] = benchmark::Counter(
        static_cast<double>(files.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LhaExtract_alone(benchmark::State& state) {
    extract_alone(state, "LHA", "LHA", "e ", "OUT.LZH");
}
void BM_PkunzipExtract_alone(benchmark::State& state) {
    extract_alone(state, "PKZIP", "PKUNZIP", "-d ", "OUT.ZIP");
}

void corpora(benchmark::internal::Benchmark* b) {
    // Both ends count: 0 to 3 are text, elf, random and small. UseManualTime is what makes
    // SetIterationTime count; without it the peers' runs and the clearing of folders would be in
    // the reported time.
    b->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

// The LH5 rows: seven pairs each, for the spread of the ratio (the Shift-JIS
// text is corpus 4).
void lh5_corpora(benchmark::internal::Benchmark* b) {
    // An odd number of iterations gives the median in Ratios a true middle value.
    b->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
}

BENCHMARK(BM_Lh5_vs_gzip6)->Apply(lh5_corpora);
BENCHMARK(BM_Lh5Smallest_vs_gzip6)->Apply(lh5_corpora);
BENCHMARK(BM_Lh6_vs_gzip6)->Apply(lh5_corpora);
BENCHMARK(BM_Lh7_vs_gzip6)->Apply(lh5_corpora);
BENCHMARK(BM_Lha_vs_gzip6)->Apply(lh5_corpora);
BENCHMARK(BM_Lh5_vs_jlha)->Apply(corpora);
BENCHMARK(BM_Pkzip_vs_zip6)->Apply(corpora);
BENCHMARK(BM_LhaExtract_vs_bsdtar)->Apply(corpora);
BENCHMARK(BM_PkunzipExtract_vs_bsdtar)->Apply(corpora);
BENCHMARK(BM_LhaExtractLh1_vs_lhasa)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_LhaExtractLh7_vs_lhasa)->Apply(corpora);
BENCHMARK(BM_LhaCompress_alone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_LhaExtract_alone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_PkunzipExtract_alone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
