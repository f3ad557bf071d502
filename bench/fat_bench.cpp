// The cost of working on a card image in place: opening, reading 1 KB and
// closing a file, listing a folder of 500 entries, and creating, writing
// and closing 500 files, on a 4 MB (FAT12) and a 16 MB (FAT16) card; and
// mounting a full 2 GiB FAT16 card, whose check walks every cluster.

#include "fat/volume.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace fat = terminal::fat;

// Shared by the cards that are filled, the create loop and the listing's check, so the counts stay
// in step. name() pads the number to four digits, which gives every file an 8.3 name of the same
// length.
constexpr int kFiles = 500;

std::string name(int i) {
    char text[16];
    std::snprintf(text, sizeof(text), "F%04d.TXT", i);
    return text;
}

fs::path bench_dir() {
    // The lambda runs on the first call only, so later calls return the same folder. The process
    // id keeps two runs at the same time apart, and main deletes the folder at the end.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("zv-fat-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A freshly formatted card of `kb` KB with DATA\BENCH empty.
fs::path fresh_card(std::uint32_t kb, const std::string& file) {
    const fs::path image = bench_dir() / file;
    std::string error;
    // Without a card there is nothing to measure, so a failed format prints its reason and ends
    // the whole program.
    if (!fat::format(image, std::uint64_t{kb} * 1024, "BENCH", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    // This mount is local: it is gone when the function returns, before the caller opens the image
    // again by its path.
    auto v = fat::Volume::open(image, {}, error);
    v->make_directory({"DATA"});
    v->make_directory({"DATA", "BENCH"});
    return image;
}

// A card with 500 files of 1 KB in DATA\BENCH, kept mounted.
fat::Volume& filled(std::uint32_t kb) {
    // One volume for each card size, kept for the whole run. The library may call a benchmark
    // function several times while it settles the iteration count, and the reading and listing
    // benchmarks share the cards, so each is filled once.
    static std::map<std::uint32_t, std::unique_ptr<fat::Volume>> volumes;
    // A new size gets an empty pointer here. Because v is a reference, the assignment below fills
    // the map's own slot.
    auto& v = volumes[kb];
    if (!v) {
        const fs::path image = fresh_card(kb, "filled-" + std::to_string(kb) + ".img");
        std::string error;
        v = fat::Volume::open(image, {}, error);
        const std::string body(1024, 'x');
        for (int i = 0; i < kFiles; ++i) {
            fat::FileId id = 0;
            v->create_file({"DATA", "BENCH", name(i)}, 0, id);
            std::size_t done = 0;
            v->write(id, body.data(), body.size(), done);
            v->close(id);
        }
    }
    return *v;
}

void BM_FatOpenReadClose(benchmark::State& state) {
    // The card is filled here, before the loop, so building it is not timed.
    fat::Volume& v = filled(static_cast<std::uint32_t>(state.range(0)));
    char buffer[1024];
    int i = 0;
    for (auto _ : state) {
        fat::FileId id = 0;
        if (v.open_file({"DATA", "BENCH", name(i)}, false, id) != fat::Error::None) {
            state.SkipWithError("open failed");
            break;
        }
        // Steps through the folder and wraps from 499 back to 0, so a long run averages over names
        // at every position in the folder and not just the first.
        i = (i + 1) % kFiles;
        std::size_t done = 0;
        v.read(id, buffer, sizeof(buffer), done);
        benchmark::DoNotOptimize(done);
        v.close(id);
    }
    state.SetItemsProcessed(state.iterations());
}
// The argument is the card's size in KB: 4096 is the 4 MB card and 16384 the 16 MB one.
BENCHMARK(BM_FatOpenReadClose)->Arg(4096)->Arg(16384)->Unit(benchmark::kMicrosecond);

void BM_FatListFolder(benchmark::State& state) {
    fat::Volume& v = filled(static_cast<std::uint32_t>(state.range(0)));
    std::int64_t found = 0;
    std::vector<fat::Entry> list;
    for (auto _ : state) {
        v.list({"DATA", "BENCH"}, list);
        found += static_cast<std::int64_t>(list.size()) - 2; // "." and ".."
    }
    // Checked once, after the loop, to keep the test out of the timing. Three iterations must give
    // 3 * 500 = 1500. The total would also be wrong if list() added to the reused vector instead
    // of replacing its contents.
    if (found != state.iterations() * kFiles) {
        state.SkipWithError("wrong number of files found");
    }
    state.SetItemsProcessed(found);
}
BENCHMARK(BM_FatListFolder)->Arg(4096)->Arg(16384)->Unit(benchmark::kMicrosecond);

// Each iteration fills an empty folder of a fresh card with 500 files.
void BM_FatCreateWriteClose500(benchmark::State& state) {
    const auto kb = static_cast<std::uint32_t>(state.range(0));
    const std::string body(1024, 'y');
    for (auto _ : state) {
        // Formatting and mounting the new card are left out of the time; only the 500 creates,
        // writes and closes count.
        state.PauseTiming();
        const fs::path image = fresh_card(kb, "create-" + std::to_string(kb) + ".img");
        std::string error;
        auto v = fat::Volume::open(image, {}, error);
        state.ResumeTiming();
        for (int i = 0; i < kFiles; ++i) {
            fat::FileId id = 0;
            if (v->create_file({"DATA", "BENCH", name(i)}, 0, id) != fat::Error::None) {
                state.SkipWithError("create failed");
                break;
            }
            std::size_t done = 0;
            v->write(id, body.data(), body.size(), done);
            v->close(id);
        }
        state.PauseTiming();
        // Unmounts while the clock is stopped. Left to the end of the loop body, the destructor
        // would run after ResumeTiming and be counted. It also frees the image before the next
        // round formats the same path.
        v.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_FatCreateWriteClose500)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

} // namespace

// Written out in place of BENCHMARK_MAIN so that the images can be deleted after the last
// benchmark. The mount benchmark further down still runs, because BENCHMARK registers it during
// static initialisation, before main starts.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(bench_dir(), ec);
    return 0;
}

namespace {

// Stores the low 16 bits of v, low byte first, as FAT structures need: 0xFFF8 becomes F8 FF. The
// caller makes sure that at + 1 lies inside the buffer.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A sparse 2 GiB FAT16 card (32 KiB clusters, 65,524 of them) full to the
// last cluster: 16 folders of 250 files of 16 clusters each, so the check
// at mounting walks every chain and reads every folder.
fs::path full_2gib_card() {
    static const fs::path image = [] {
        const fs::path p = bench_dir() / "full2g.img";
        constexpr std::uint32_t kClusters = 65524;
        constexpr std::uint32_t kClusterBytes = 32768;
        constexpr std::uint32_t kFatSectors = 256;
        constexpr std::uint32_t kRootSectors = 32;
        // The byte offset of cluster 2, the first data cluster: (1 + 2 * 256 + 32) * 512 =
        // 279,040.
        constexpr std::uint64_t kData = (1 + 2 * kFatSectors + kRootSectors) * 512ULL;
        std::vector<std::uint8_t> head(kData, 0);
        head[0] = 0xEB;
        head[1] = 0x3C;
        head[2] = 0x90;
        // These fields must agree with the constants above: 64 sectors of 512 bytes make
        // kClusterBytes, and 512 root entries of 32 bytes fill kRootSectors.
        put16(head, 11, 512);
        head[13] = 64;
        put16(head, 14, 1);
        head[16] = 2;
        put16(head, 17, 512);
        head[21] = 0xF8;
        put16(head, 22, kFatSectors);
        // 545 + 65,524 * 64 = 4,194,081 sectors, too many for the 16-bit count, which stays zero;
        // the 32-bit field at offset 32 holds it.
        const std::uint64_t total = kData / 512 + std::uint64_t{kClusters} * 64;
        for (std::size_t i = 0; i < 4; ++i) {
            head[32 + i] = static_cast<std::uint8_t>(total >> (8 * i));
        }
        head[510] = 0x55;
        head[511] = 0xAA;
        std::vector<std::uint8_t> fat(kFatSectors * 512, 0);
        // The first two FAT entries are reserved, and the low byte of the first repeats the media
        // byte 0xF8. Data clusters are therefore numbered from 2, where next starts.
        put16(fat, 0, 0xFFF8);
        put16(fat, 2, 0xFFFF);
        std::vector<std::uint8_t> root(kRootSectors * 512, 0);
        std::map<std::uint32_t, std::vector<std::uint8_t>> folders; // by cluster
        std::uint32_t next = 2;
        for (std::size_t f = 0; f < 16; ++f) {
            // A folder takes one cluster for itself and 250 * 16 for its files, 4001 in all, so
            // DIR00 is at cluster 2 and DIR01 at 4003.
            const std::uint32_t folder = next++;
            put16(fat, folder * 2, 0xFFFF);
            char name[12];
            // Eleven characters padded with spaces and no dot, the form a directory entry stores;
            // the twelfth byte is for snprintf's terminator, which is not copied.
            std::snprintf(name, sizeof(name), "DIR%02d      ", static_cast<int>(f));
            std::memcpy(root.data() + f * 32, name, 11);
            root[f * 32 + 11] = 0x10;
            put16(root, f * 32 + 26, folder);
            std::vector<std::uint8_t> entries(kClusterBytes, 0);
            // The bound keeps a file's last cluster, next + 15, at or below kClusters + 1, the
            // highest valid number.
            for (std::size_t i = 0; i < 250 && next + 16 <= kClusters + 2; ++i) {
                std::snprintf(name, sizeof(name), "F%04d   TXT", static_cast<int>(i));
                std::memcpy(entries.data() + i * 32, name, 11);
                put16(entries, i * 32 + 26, next);
                // 524,288 bytes, exactly the 16 clusters of the chain, so size and chain agree.
                const std::uint32_t size = 16 * kClusterBytes;
                for (std::size_t k = 0; k < 4; ++k) {
                    entries[i * 32 + 28 + k] = static_cast<std::uint8_t>(size >> (8 * k));
                }
                // Each entry names the next cluster and the last holds the end mark. The first
                // file has 3 -> 4 up to 17 -> 18, then 0xFFFF at 18.
                for (std::uint32_t c = next; c < next + 16; ++c) {
                    put16(fat, c * 2, c + 1 < next + 16 ? c + 1 : 0xFFFF);
                }
                next += 16;
            }
            folders[folder] = std::move(entries);
        }
        // Two identical FAT copies follow the boot sector, then the root folder, which ends
        // exactly at kData.
        std::memcpy(head.data() + 512, fat.data(), fat.size());
        std::memcpy(head.data() + 512 + fat.size(), fat.data(), fat.size());
        std::memcpy(head.data() + 512 + 2 * fat.size(), root.data(), root.size());
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()),
                  static_cast<std::streamsize>(head.size()));
        for (const auto& [cluster, bytes] : folders) {
            // Only the folders' clusters are written. Seeking past the end leaves holes where the
            // files' data would be, which read as zeros.
            out.seekp(
                static_cast<std::streamoff>(kData + std::uint64_t{cluster - 2} * kClusterBytes));
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        // Closing flushes the stream before the file is extended to its full size, again without
        // writing data.
        out.close();
        fs::resize_file(p, total * 512);
        return p;
    }();
    return image;
}

void BM_FatMountFull2GiBCard(benchmark::State& state) {
    const fs::path image = full_2gib_card();
    for (auto _ : state) {
        std::string error;
        auto v = fat::Volume::open(image, {}, error);
        // A null volume means the mount failed; a non-empty damage() means the check found
        // something in the image. Either would make the time meaningless.
        if (!v || !v->damage().empty()) {
            state.SkipWithError("the card did not mount sound");
            return;
        }
        benchmark::DoNotOptimize(v->space().free_clusters);
    }
}
BENCHMARK(BM_FatMountFull2GiBCard)->Unit(benchmark::kMillisecond);

} // namespace
