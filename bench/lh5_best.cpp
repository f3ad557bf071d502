// The encoder's size against the smallest stream the coder can find
// (lh5::reference_stream, slow) of each method, on a sample from the start of
// each corpus: the optimal parse of -lh5-, -lh6- and -lh7-, and the lazy
// parse of -lh5-. Every stream is checked byte-exact through lhasa and bsdtar
// before it counts. Run from the project root:
//   build/release/bench/lh5_best [MiB of each corpus, default 4] [corpus...]

#include "archivers_corpora.h"
#include "lh5/crc16.h"
#include "lh5/encoder.h"
#include "lh5/header.h"
#include "lh5/reference.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The temporary stream is closed at the end of the statement, so the whole file is written before
// a shell command reads it.
void write_file(const fs::path& path, const Bytes& data) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

// Whether `reader` (a shell command that prints the member of the archive
// given last) gives back `data` from `stream`.
bool decodes_to(const Bytes& stream, const Bytes& data, lh5::Method method,
                const std::string& reader) {
    lh5::MemberHeader h;
    // Copies just the characters the field holds, with no terminator.
    std::memcpy(h.method, lh5::method_name(method), sizeof h.method);
    h.name = "DATA.BIN";
    h.packed_size = static_cast<std::uint32_t>(stream.size());
    h.original_size = static_cast<std::uint32_t>(data.size());
    // The checksum is of the unpacked data, so a reader can notice a wrong result by itself.
    h.crc = lh5::crc16(data);
    Bytes archive;
    lh5::encode_header(h, archive);
    archive.insert(archive.end(), stream.begin(), stream.end());
    // A zero byte where the next member's header would begin marks the end of the archive.
    archive.push_back(0);
    const fs::path lzh = bench_corpora::root() / "reference-check.lzh";
    const fs::path out = bench_corpora::root() / "reference-check.out";
    write_file(lzh, archive);
    // Each check uses the same two file names, so the previous output is removed first and cannot
    // be taken for this one's.
    fs::remove(out);
    const std::string command = reader + " " + lzh.string() + " > " + out.string() + " 2>/dev/null";
    // The reader must report success and its output must match byte for byte; the output is read
    // only after a zero exit status.
    return std::system(command.c_str()) == 0 && bench_corpora::read_file(out) == data;
}

// Two decoders independent of this encoder must both accept the stream. If lhasa fails, bsdtar is
// not run.
bool checked(const Bytes& stream, const Bytes& data, lh5::Method method) {
    return decodes_to(stream, data, method, "lhasa pq") &&
           decodes_to(stream, data, method, "bsdtar -xOf");
}

// How much larger size is than reference, in percent: 1020 against 1000 gives 2.0. A negative
// result means the stream is smaller than the reference.
double percent_over(std::size_t size, std::size_t reference) {
    return 100.0 * (static_cast<double>(size) / static_cast<double>(reference) - 1.0);
}

} // namespace

int main(int argc, char** argv) {
    // Corpus names start at the second argument, so choosing corpora means giving the size as
    // well.
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) {
        names.emplace_back(argv[i]);
    }
    // The "small" corpus is not among the defaults, since it is a folder and read_file takes a
    // single file.
    if (names.empty()) {
        names = {"text", "elf", "sjis", "random"};
    }
    std::printf("%-7s %-5s %9s %9s %9s %9s %8s %8s %7s\n", "corpus", "method", "bytes", "lazy",
                "optimal", "best", "lazy%", "optimal%", "best s");
    bool all_ok = true;
    for (const auto& name : names) {
        Bytes data = bench_corpora::read_file(bench_corpora::corpus(name));
        // mib << 20 turns MiB into bytes, 4 into 4,194,304. The min stops resize from padding a
        // shorter corpus with zeros, which would pack far too well.
        data.resize(std::min(data.size(), mib << 20));
        for (const lh5::Method method : {lh5::Method::kLh5, lh5::Method::kLh6, lh5::Method::kLh7}) {
            lh5::EncoderSettings settings;
            settings.method = method;
            settings.parse = lh5::Parse::kOptimal;
            Bytes optimal;
            lh5::encode(data, optimal, settings);
            bool ok = checked(optimal, data, method);
            Bytes lazy;
            // The lazy parse is measured for -lh5- only, through encode's default settings. For
            // the other methods the vector stays empty, and its columns print as "-".
            if (method == lh5::Method::kLh5) {
                lh5::encode(data, lazy);
                ok = ok && checked(lazy, data, method);
            }
            lh5::ReferenceSettings reference;
            reference.method = method;
            // The clock covers the reference search alone; the checks through outside programs
            // come after it has been read.
            const auto t0 = std::chrono::steady_clock::now();
            const Bytes best = lh5::reference_stream(data, reference);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            ok = ok && checked(best, data, method);
            // A failed check marks its row and the exit status, but the run goes on with the
            // remaining methods and corpora.
            all_ok = all_ok && ok;
            const std::string lazy_size = lazy.empty() ? "-" : std::to_string(lazy.size());
            char lazy_percent[16] = "-";
            if (!lazy.empty()) {
                std::snprintf(lazy_percent, sizeof lazy_percent, "%+.2f%%",
                              percent_over(lazy.size(), best.size()));
            }
            // Skipping the leading dash and taking three characters turns "-lh5-" into "lh5".
            std::printf("%-7s %-5s %9zu %9s %9zu %9zu %8s %+7.2f%% %7.1f%s\n", name.c_str(),
                        std::string(lh5::method_name(method) + 1, 3).c_str(), data.size(),
                        lazy_size.c_str(), optimal.size(), best.size(), lazy_percent,
                        percent_over(optimal.size(), best.size()), seconds,
                        ok ? "" : "  NOT DECODED BACK");
            // The reference search is slow, so each row is pushed out as soon as it is ready, even
            // into a pipe.
            std::fflush(stdout);
        }
    }
    // The status tells only whether every stream decoded back; the sizes have no effect on it.
    return all_ok ? 0 : 1;
}
