/*
 * Makes the benchmarks' input data on first use and keeps it in a folder under the system's
 * temporary directory. corpus() returns a path that is already there untouched; otherwise it
 * gathers system files, draws numbers from a fixed seed or converts Japanese texts, and writes the
 * result under the corpus's name. The "small" corpus is a folder cut from "text", which it has
 * made first if need be. A change to how a corpus is made takes effect only once the kept copy is
 * deleted.
 */
#include "archivers_corpora.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace bench_corpora {

namespace fs = std::filesystem;

namespace {

// 20 MiB, 20971520 bytes; the loop that fills "random" writes eight bytes at a time and needs this
// to be a multiple of 8.
constexpr std::size_t kBytes = 20U << 20;

void write_file(const fs::path& path, const std::vector<std::uint8_t>& data) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

std::vector<std::uint8_t> gather(const fs::path& dir, bool (*take)(const fs::path&)) {
    std::vector<fs::path> files;
    for (const auto& e :
         fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied)) {
        // is_regular_file() follows links, so the second test is needed to keep a library from
        // being taken again through each link to it.
        if (e.is_regular_file() && !e.is_symlink() && take(e.path())) {
            files.push_back(e.path());
        }
    }
    // Sorted before reading, so the same files give the same bytes whatever order the folders are
    // walked in.
    std::sort(files.begin(), files.end());
    std::vector<std::uint8_t> out;
    for (const auto& f : files) {
        const auto bytes = read_file(f);
        out.insert(out.end(), bytes.begin(), bytes.end());
        if (out.size() >= kBytes) {
            break;
        }
    }
    // The last file taken may run past the limit; less than the limit is left as it is.
    out.resize(std::min(out.size(), kBytes));
    return out;
}

} // namespace

fs::path root() {
    return fs::temp_directory_path() / "zv-archivers-corpora";
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
    // One read of the known size: a timed compression reads its input too,
    // and a byte-wise stream would cost more than some of them.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> out(fs::file_size(path));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Keeps only the bytes really read, should the file give fewer than its size said.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

fs::path corpus(const std::string& name) {
    const fs::path path = root() / name;
    if (fs::exists(path)) {
        return path;
    }
    fs::create_directories(root());
    if (name == "text") {
        write_file(path,
                   gather("/usr/include", [](const fs::path& p) { return p.extension() == ".h"; }));
    } else if (name == "elf") {
        write_file(path, gather("/usr/lib/x86_64-linux-gnu", [](const fs::path& p) {
                       return p.filename().string().find(".so") != std::string::npos;
                   }));
    } else if (name == "random") {
        // The fixed seed gives the same bytes on every machine.
        std::mt19937_64 gen(20240601);
        std::vector<std::uint8_t> data(kBytes);
        for (std::size_t i = 0; i < data.size(); i += 8) {
            const std::uint64_t v = gen();
            for (std::size_t k = 0; k < 8; ++k) {
                data[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
            }
        }
        write_file(path, data);
    } else if (name == "sjis") {
        // Japanese manual pages and message catalogues in Shift-JIS, the
        // whole repeated (at distances no dictionary reaches) to the size.
        const fs::path source = root() / "sjis.src";
        const std::string command =
            "{ for f in $(find /usr/share/man/ja -type f -name '*.gz' | sort); do zcat \"$f\"; "
            "done; for f in $(ls /usr/share/locale/ja/LC_MESSAGES/*.mo | sort); do "
            "msgunfmt \"$f\" 2>/dev/null | grep -a '^msgstr'; done; } 2>/dev/null"
            " | iconv -c -f UTF-8 -t CP932 > " +
            source.string();
        std::vector<std::uint8_t> data;
        if (std::system(command.c_str()) == 0) {
            const auto piece = read_file(source);
            // Without the test for an empty piece the loop would never end, as nothing would be
            // added.
            while (!piece.empty() && data.size() < kBytes) {
                data.insert(data.end(), piece.begin(), piece.end());
            }
            data.resize(std::min(data.size(), kBytes));
        }
        write_file(path, data);
    } else if (name == "small") {
        const auto text = read_file(corpus("text"));
        fs::create_directories(path);
        std::mt19937 gen(500);
        std::size_t at = 0;
        for (int i = 0; i < 500; ++i) {
            // 1024 to 8192 bytes, both ends included.
            const std::size_t n = 1024 + gen() % (7 * 1024 + 1);
            char file[16];
            // F000.TXT to F499.TXT: names that fit DOS and sort in the order they were made.
            std::snprintf(file, sizeof file, "F%03d.TXT", i);
            write_file(path / file, std::vector<std::uint8_t>(
                                        text.begin() + static_cast<std::ptrdiff_t>(at),
                                        text.begin() + static_cast<std::ptrdiff_t>(at + n)));
            at += n * 7; // spread over the corpus
        }
    }
    return path;
}

} // namespace bench_corpora
