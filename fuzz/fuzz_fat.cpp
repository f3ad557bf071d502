// Feeds bytes to the FAT volume reader as a whole image: damaged boot
// sectors, FATs and folders. What it mounts is listed and read, then
// changed, and judged by what matters:
//  - every listing and every read agrees with a second reader of the same
//    bytes (fuzz/support/fat_reference.h), or fails; a read that succeeds
//    to a file's end had the whole file;
//  - a volume the check at mounting called damaged is never written: the
//    bytes are the same after every change tried;
//  - a sound volume stays sound: mounted again after the changes, the
//    check finds nothing;
//  - no write aims past the image; no hang (libFuzzer's timeout) and no
//    allocation a volume's claims could size (its memory limit).

#include "fat/volume.h"
#include "support/fat_reference.h"
#include "support/require.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace fat = terminal::fat;
using fuzz_support::FatReference;
using fuzz_support::require;

constexpr std::uint8_t kDirectory = fat::attr::kDirectory;

// Whether an entry before `index` could answer to the same name (a name
// reaches only the first of them): letters compared case-blind, which may
// call more names the same than the volume does, never fewer.
bool shadowed(const std::vector<fat::Entry>& list, std::size_t index) {
    const auto folded = [](const fat::Entry& e) {
        std::string s(e.raw.begin(), e.raw.end());
        for (char& c : s) {
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
        return s;
    };
    for (std::size_t j = 0; j < index; ++j) {
        if ((list[j].attributes & fat::attr::kVolume) == 0 &&
            folded(list[j]) == folded(list[index])) {
            return true;
        }
    }
    return false;
}

// Lists `folder` (reached through `path`) with both readers and reads each
// file, walking down to a few levels.
void compare(fat::Volume& v, const FatReference& ref, const fat::Path& path, std::uint32_t folder,
             int depth, int& budget) {
    std::vector<fat::Entry> listed;
    if (v.list(path, listed) != fat::Error::None) {
        return; // refused (a damaged folder): no listing to judge
    }
    const std::vector<FatReference::Entry> expected = ref.list(folder);
    require(listed.size() == expected.size());
    for (std::size_t i = 0; i < listed.size() && --budget > 0; ++i) {
        const fat::Entry& e = listed[i];
        const FatReference::Entry& r = expected[i];
        require(std::string(e.raw.begin(), e.raw.end()) == r.raw);
        require(e.attributes == r.attributes && e.size == r.size && e.cluster == r.cluster);
        if (e.name == "." || e.name == ".." || (e.attributes & fat::attr::kVolume) != 0) {
            continue;
        }
        if (shadowed(listed, i)) {
            continue;
        }
        fat::Path inner = path;
        inner.push_back(e.name);
        if ((e.attributes & kDirectory) != 0) {
            if (depth < 4) {
                compare(v, ref, inner, e.cluster, depth + 1, budget);
            }
            continue;
        }
        fat::FileId id = 0;
        if (v.open_file(inner, false, id) != fat::Error::None) {
            continue;
        }
        const std::string whole = ref.content(r);
        std::string got;
        char buffer[4096];
        std::size_t done = 0;
        fat::Error last = fat::Error::None;
        while (got.size() < (std::size_t{1} << 20) &&
               (last = v.read(id, buffer, sizeof(buffer), done)) == fat::Error::None && done > 0) {
            got.append(buffer, done);
        }
        v.close(id);
        // What was read is the file's data as the other reader sees it.
        require(got.size() <= whole.size() && whole.compare(0, got.size(), got) == 0);
        if (last == fat::Error::None && done == 0) {
            require(got.size() == r.size); // read to its end: the whole file
        } else if (last != fat::Error::None) {
            require(whole.size() < r.size); // a read fails only where data is gone
        }
    }
}

// Every kind of change, on whatever the walk finds.
void change(fat::Volume& v, const fat::Path& folder, int depth, int& budget) {
    std::vector<fat::Entry> list;
    if (v.list(folder, list) != fat::Error::None) {
        return;
    }
    for (const fat::Entry& e : list) {
        if (--budget < 0 || e.name == "." || e.name == "..") {
            continue;
        }
        fat::Path p = folder;
        p.push_back(e.name);
        if ((e.attributes & kDirectory) != 0) {
            if (depth < 3) {
                change(v, p, depth + 1, budget);
            }
            v.remove_directory(p);
            continue;
        }
        fat::FileId id = 0;
        if (v.open_file(p, true, id) == fat::Error::None) {
            std::size_t done = 0;
            v.seek(id, 100);
            v.write(id, "patch", 5, done);
            v.set_length(id, e.size / 2);
            v.close(id);
        }
        v.set_attributes(p, fat::attr::kArchive);
        if (budget % 3 == 0) {
            v.remove(p);
        } else if (budget % 3 == 1) {
            v.rename(p, {"MOVED.TXT"});
        }
    }
    v.make_directory({"NEWDIR"});
    fat::FileId id = 0;
    if (v.create_file({"NEWDIR", "F.TXT"}, 0, id) == fat::Error::None) {
        const std::string text(5000, 'x');
        std::size_t done = 0;
        v.write(id, text.data(), text.size(), done);
        v.close(id);
    }
    v.rename({"NEWDIR", "F.TXT"}, {"G.TXT"});
    v.remove_directory({"NEWDIR"});
}

fat::Options options() {
    fat::Options o;
    o.clock = [](std::uint16_t& time, std::uint16_t& date) {
        time = 0;
        date = 0x21;
    };
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    const std::vector<std::uint8_t> original = image;
    std::string error;
    auto v = fat::Volume::open_bytes(image, options(), error);
    if (!v) {
        return 0;
    }
    FatReference ref;
    require(ref.load(original));
    int budget = 200;
    compare(*v, ref, {}, 0, 0, budget);
    v->label();
    const bool damaged = !v->damage().empty();
    budget = 200;
    change(*v, {}, 0, budget);
    require(!v->overran() && image.size() == size);
    v.reset();
    if (damaged) {
        require(image == original);
        return 0;
    }
    // What the changes left is as sound as what they found.
    auto again = fat::Volume::open_bytes(image, options(), error);
    require(again && again->damage().empty());
    return 0;
}
