// Feeds bytes to the FAT volume reader as a whole image: damaged boot
// sectors, FATs and folders. Whatever it mounts is walked, read and then
// changed; nothing may crash, hang or aim a write past the image.

#include "fat/volume.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace fat = terminal::fat;

// Works on a list taken before the loop, so removing files does not disturb the iteration. The
// budget is shared by the whole recursion and the depth is capped, because a damaged folder may
// lead back to itself.
void walk(fat::Volume& v, const fat::Path& folder, int depth, int& budget) {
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
        if ((e.attributes & fat::attr::kDirectory) != 0) {
            if (depth < 3) {
                walk(v, p, depth + 1, budget);
            }
            continue;
        }
        fat::FileId id = 0;
        if (v.open_file(p, true, id) == fat::Error::None) {
            char buffer[4096];
            std::size_t done = 0;
            // At most 16 reads of 4096 bytes, 64 KiB a file, so a looping cluster chain cannot
            // hold up the run.
            for (int i = 0;
                 i < 16 && v.read(id, buffer, sizeof(buffer), done) == fat::Error::None && done > 0;
                 ++i) {
            }
            v.seek(id, 100);
            v.write(id, "patch", 5, done);
            v.set_length(id, e.size / 2);
            v.close(id);
        }
        // The choice depends only on the budget, so a replay removes the same files: at 199 a file
        // stays, at 198 it goes.
        if (budget % 3 == 0) {
            v.remove(p);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    std::string error;
    fat::Options options;
    options.clock = [](std::uint16_t& time, std::uint16_t& date) {
        time = 0;
        // A fixed time keeps runs repeatable; 0x21 is day 1, month 1, year 0 in FAT's packed date,
        // 1 January 1980.
        date = 0x21;
    };
    auto v = fat::Volume::open_bytes(image, options, error);
    if (!v) {
        return 0;
    }
    int budget = 200;
    walk(*v, {}, 0, budget);
    v->label();
    v->make_directory({"NEWDIR"});
    fat::FileId id = 0;
    if (v->create_file({"NEWDIR", "F.TXT"}, 0, id) == fat::Error::None) {
        const std::string text(5000, 'x');
        std::size_t done = 0;
        v->write(id, text.data(), text.size(), done);
        v->close(id);
    }
    // Moves the file to the root, which leaves NEWDIR empty for the removal that follows.
    v->rename({"NEWDIR", "F.TXT"}, {"G.TXT"});
    v->remove_directory({"NEWDIR"});
    if (v->overran() || image.size() != size) {
        std::abort();
    }
    return 0;
}
