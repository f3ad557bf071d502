// The encoder's -lh5- size against the smallest stream the coder can find
// (lh5::reference_stream, slow), on a sample from the start of each corpus;
// the lazy parse's size beside them. Every stream is checked byte-exact
// through lhasa and bsdtar before it counts. Run from the project root:
//   build/release/bench/lh5_best [MiB of each corpus, default 4] [corpus...]

#include "archivers_corpora.h"
#include "lh5/crc16.h"
#include "lh5/encoder.h"
#include "lh5/header.h"
#include "lh5/reference.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void write_file(const fs::path& path, const Bytes& data) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

// Whether `reader` (a shell command that prints the member of the archive
// given last) gives back `data` from `stream`.
bool decodes_to(const Bytes& stream, const Bytes& data, const std::string& reader) {
    lh5::MemberHeader h;
    h.name = "DATA.BIN";
    h.packed_size = static_cast<std::uint32_t>(stream.size());
    h.original_size = static_cast<std::uint32_t>(data.size());
    h.crc = lh5::crc16(data);
    Bytes archive;
    lh5::encode_header(h, archive);
    archive.insert(archive.end(), stream.begin(), stream.end());
    archive.push_back(0);
    const fs::path lzh = bench_corpora::root() / "reference-check.lzh";
    const fs::path out = bench_corpora::root() / "reference-check.out";
    write_file(lzh, archive);
    fs::remove(out);
    const std::string command = reader + " " + lzh.string() + " > " + out.string() + " 2>/dev/null";
    return std::system(command.c_str()) == 0 && bench_corpora::read_file(out) == data;
}

bool checked(const Bytes& stream, const Bytes& data) {
    return decodes_to(stream, data, "lhasa pq") && decodes_to(stream, data, "bsdtar -xOf");
}

double percent_over(std::size_t size, std::size_t reference) {
    return 100.0 * (static_cast<double>(size) / static_cast<double>(reference) - 1.0);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) {
        names.emplace_back(argv[i]);
    }
    if (names.empty()) {
        names = {"text", "elf", "sjis", "random"};
    }
    std::printf("%-7s %9s %9s %9s %9s %8s %8s %7s\n", "corpus", "bytes", "lazy", "optimal", "best",
                "lazy%", "optimal%", "best s");
    bool all_ok = true;
    for (const auto& name : names) {
        Bytes data = bench_corpora::read_file(bench_corpora::corpus(name));
        data.resize(std::min(data.size(), mib << 20));
        lh5::EncoderSettings lazy_settings;
        lazy_settings.parse = lh5::Parse::kLazy;
        Bytes lazy;
        Bytes optimal;
        lh5::encode(data, lazy, lazy_settings);
        lh5::encode(data, optimal);
        const auto t0 = std::chrono::steady_clock::now();
        const Bytes best = lh5::reference_stream(data);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const bool ok = checked(lazy, data) && checked(optimal, data) && checked(best, data);
        all_ok = all_ok && ok;
        std::printf(
            "%-7s %9zu %9zu %9zu %9zu %+7.2f%% %+7.2f%% %7.1f%s\n", name.c_str(), data.size(),
            lazy.size(), optimal.size(), best.size(), percent_over(lazy.size(), best.size()),
            percent_over(optimal.size(), best.size()), seconds, ok ? "" : "  NOT DECODED BACK");
    }
    return all_ok ? 0 : 1;
}
