// Mounting, space and label, and the calls on names: list, stat, folders,
// delete, rename and attributes.

#include "fat/volume.h"

#include "fat/private/check.h"
#include "fat/private/mount.h"

#include <cstring>

namespace terminal::fat {

// Turns calls on paths into changes of directory entries and cluster chains, with the shared state
// held in one Mount. Opening builds the Volume first and then mounts it: the boot sector gives the
// geometry, and the geometry lets the FAT be loaded. Calls that change the volume ask writable()
// first, look the name up with place(), check what they found and only then write. Entries of open
// files live in nodes, so the calls here consult node_at() before they report, change or delete an
// entry.
const char* describe(Error error) {
    switch (error) {
    case Error::None:
        return "done";
    case Error::NotFound:
        return "no such file";
    case Error::PathNotFound:
        return "no such folder";
    case Error::Exists:
        return "the name is taken";
    case Error::Denied:
        return "access denied";
    case Error::NotEmpty:
        return "the folder is not empty";
    case Error::Full:
        return "the volume is full";
    case Error::BadName:
        return "no valid 8.3 name";
    case Error::BadHandle:
        return "no such open file";
    case Error::Damaged:
        return "the volume is damaged here";
    case Error::ReadOnly:
        return "the volume is read-only";
    case Error::Io:
        return "the image could not be read or written";
    }
    // Reached only by a value outside the enumeration, since the switch returns for each named
    // one.
    return "unknown error";
}

Volume::Volume(std::unique_ptr<Image> image, const Options& options)
    : m_mount(std::make_unique<Mount>()) {
    m_mount->image = std::move(image);
    m_mount->options = options;
    m_mount->image->fail_from(options.fail_from_write);
    m_mount->image->fail_only(options.fail_only_write);
    m_mount->image->watch(&m_mount->folders);
}

Volume::~Volume() {
    // begin() is fetched anew each round because close() is expected to take the id out of the
    // map; the loop ends only when the map is empty.
    while (!m_mount->handles.empty()) {
        close(m_mount->handles.begin()->first);
    }
    // Comes after the closes, since closing a file can itself write its entry. A destructor has no
    // way to report the result, so call flush() where it matters.
    m_mount->image->sync();
}

namespace {

bool mount(Mount& m, std::string& error) {
    std::uint8_t boot[kBootBytes];
    if (m.image->size() < kBootBytes || !m.image->read(0, boot, sizeof(boot))) {
        error = "the image is too small to hold a boot sector";
        return false;
    }
    if (!parse_boot(boot, m.image->size(), m.g, error)) {
        return false;
    }
    if (!m.table.load(*m.image, m.g)) {
        error = "the FAT could not be read";
        return false;
    }
    // A damaged volume is read as far as it is sound and never written:
    // any write could give one file's clusters to another.
    check_volume(m, m.findings);
    // Copies that differ and nothing else, the first sound and differing
    // only as an interrupted change of a chain leaves it: a write cut short
    // between the copies (the first is written first). The first is taken,
    // as fsck.fat takes it, and the others are made one with it, so that
    // the next start can finish or undo what the dead run left.
    if (!m.options.read_only && m.findings.copies_differ && m.findings.damage.size() == 1 &&
        m.findings.unlisted == 0 && m.table.first_copy_ahead(*m.image)) {
        if (m.table.copy_first_over_others(*m.image)) {
            m.findings = Findings{};
            check_volume(m, m.findings);
        } else {
            m.broken = true;
        }
    }
    if (!m.findings.damage.empty()) {
        m.options.read_only = true;
    }
    return true;
}

// Takes the volume by value, so a failed mount destroys it here, and its destructor runs with no
// handles open.
std::unique_ptr<Volume> finish(std::unique_ptr<Volume> volume, bool mounted) {
    return mounted ? std::move(volume) : nullptr;
}

} // namespace

std::unique_ptr<Volume> Volume::open(const std::filesystem::path& path, const Options& options,
                                     std::string& error) {
    std::unique_ptr<Image> image = Image::open_file(path, options.read_only, error);
    if (!image) {
        return nullptr;
    }
    std::unique_ptr<Volume> volume(new Volume(std::move(image), options));
    const bool ok = mount(*volume->m_mount, error);
    if (ok) {
        return volume;
    }
    // Only mount errors get the path put in front; an error from Image::open_file() is handed on
    // as it came.
    error = path.string() + ": " + error;
    return finish(std::move(volume), false);
}

std::unique_ptr<Volume> Volume::open_bytes(std::vector<std::uint8_t>& bytes, const Options& options,
                                           std::string& error) {
    // The volume works on the caller's own vector, so that vector has to outlive it.
    std::unique_ptr<Volume> volume(new Volume(Image::over(bytes), options));
    const bool ok = mount(*volume->m_mount, error);
    return finish(std::move(volume), ok);
}

FatType Volume::type() const {
    return m_mount->g.type;
}

Space Volume::space() const {
    const Geometry& g = m_mount->g;
    Space s;
    s.total_clusters = g.cluster_count;
    // The table keeps this count up to date as entries change, so asking for the space does not
    // scan the FAT.
    s.free_clusters = m_mount->table.free_clusters();
    s.cluster_bytes = g.cluster_bytes;
    s.bytes_per_sector = g.bytes_per_sector;
    s.sectors_per_cluster = g.sectors_per_cluster;
    // One factor is widened first so that the product is computed in 64 bits; 2847 clusters of 512
    // bytes give 1457664.
    s.total_bytes = std::uint64_t{s.total_clusters} * s.cluster_bytes;
    s.free_bytes = std::uint64_t{s.free_clusters} * s.cluster_bytes;
    return s;
}

std::string Volume::label() const {
    Mount& m = *m_mount;
    Raw raw = m.g.label;
    Folder root;
    // A root folder that cannot be loaded is no error here: the boot sector's label, already in
    // raw, is used instead.
    if (m.load(0, root) == Error::None) {
        for (const Slot& s : m.slots(root)) {
            // Both bits are tested so that an entry counts as the label only when the volume bit
            // is set and the directory bit is not.
            if ((s.record.attributes & (attr::kVolume | attr::kDirectory)) == attr::kVolume) {
                raw = s.record.name;
                break;
            }
        }
    }
    std::string text(reinterpret_cast<const char*>(raw.data()), raw.size());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    // "NO NAME" is the customary filler for a volume without a label, so it is reported as empty.
    return text == "NO NAME" ? std::string() : text;
}

Error Volume::flush() {
    // A read-only volume has nothing to bring to the image, so flushing it succeeds without a
    // sync.
    if (m_mount->options.read_only) {
        return Error::None;
    }
    return m_mount->image->sync() ? Error::None : Error::Io;
}

std::uint64_t Volume::writes() const {
    return m_mount->image->writes();
}

const std::vector<Damage>& Volume::damage() const {
    return m_mount->findings.damage;
}

std::size_t Volume::unlisted_damage() const {
    return m_mount->findings.unlisted;
}

bool Volume::overran() const {
    return m_mount->image->overran();
}

namespace {

Entry entry_of(const Record& r, bool long_name) {
    Entry e;
    e.name = to_text(r.name);
    e.raw = r.name;
    e.attributes = r.attributes;
    e.time = r.time;
    e.date = r.date;
    e.size = r.size;
    e.cluster = r.cluster;
    e.long_name = long_name;
    return e;
}

} // namespace

Error Volume::list(const Path& folder_path, std::vector<Entry>& out) {
    Mount& m = *m_mount;
    out.clear();
    Folder folder;
    // Since out was cleared before the walk, a failed call leaves an empty list and not the
    // previous one.
    if (const Error e = m.walk(folder_path, folder_path.size(), folder); e != Error::None) {
        return e;
    }
    for (const Slot& s : m.slots(folder)) {
        Record r = s.record;
        // An open file's entry as it is now.
        if (const std::shared_ptr<Node> n = m.node_at(m.offset_of(folder, s.index))) {
            r = n->record;
        }
        // Slots from first up to index - 1 hold the long name. With first 4 and index 6, entries 4
        // and 5 belong to it; equal numbers mean there is none.
        out.push_back(entry_of(r, s.first != s.index));
    }
    return Error::None;
}

Error Volume::stat(const Path& path, Entry& out) {
    Mount& m = *m_mount;
    // The root has no entry of its own in any folder, so one is made up with only the directory
    // bit set.
    if (path.empty()) {
        out = Entry{};
        out.attributes = attr::kDirectory;
        return Error::None;
    }
    Place place;
    if (const Error e = m.place(path, place); e != Error::None) {
        // A name that cannot be written as 8.3 cannot be stored either, so for a lookup it is
        // simply not found.
        return e == Error::BadName ? Error::NotFound : e;
    }
    if (!place.exists) {
        return Error::NotFound;
    }
    Record r = place.slot.record;
    if (const std::shared_ptr<Node> n = m.node_at(m.offset_of(place.folder, place.slot.index))) {
        r = n->record;
    }
    out = entry_of(r, place.slot.first != place.slot.index);
    return Error::None;
}

Error Volume::make_directory(const Path& path) {
    Mount& m = *m_mount;
    if (const Error e = m.writable(); e != Error::None) {
        return e;
    }
    Place place;
    if (const Error e = m.place(path, place); e != Error::None) {
        return e;
    }
    if (place.exists) {
        return Error::Exists;
    }
    std::size_t index = 0;
    // The slot is secured before a cluster is taken, so a folder with no room for the entry fails
    // before grow() runs.
    if (const Error e = m.free_slot(place.folder, index); e != Error::None) {
        return e;
    }
    Record r;
    r.name = place.raw;
    r.attributes = attr::kDirectory;
    m.now(r.time, r.date);
    r.create_time = r.time;
    r.create_date = r.date;
    r.access_date = r.date;
    // The new folder's cluster, with "." and "..", is on the image before
    // the FAT marks it and the entry names it.
    std::vector<std::uint32_t> chain;
    const Error e = m.grow(chain, 1, [&](std::uint32_t cluster, std::size_t) {
        // The cluster is zeroed whole because a zero first byte ends a FAT directory; old data
        // left behind the two dot entries would be read as entries.
        std::vector<std::uint8_t> bytes(m.g.cluster_bytes, 0);
        Record dot = r;
        dot.name.fill(' ');
        dot.name[0] = '.';
        dot.cluster = static_cast<std::uint16_t>(cluster);
        encode(dot, bytes.data());
        // The name already holds one dot and blanks, so a second dot makes it "..", and the
        // cluster changes from the new folder's to its parent's.
        dot.name[1] = '.';
        dot.cluster = static_cast<std::uint16_t>(place.folder.cluster);
        encode(dot, bytes.data() + kEntryBytes);
        return m.image->write(m.g.cluster_offset(cluster), bytes.data(), bytes.size()) ? Error::None
                                                                                       : m.fail();
    });
    if (e != Error::None) {
        return e;
    }
    r.cluster = static_cast<std::uint16_t>(chain.front());
    // This changes only the folder held in memory; write_entries() below brings that one entry to
    // the image.
    encode(r, place.folder.entry(index));
    return m.write_entries(place.folder, index, 1);
}

Error Volume::remove_directory(const Path& path) {
    Mount& m = *m_mount;
    if (const Error e = m.writable(); e != Error::None) {
        return e;
    }
    Place place;
    if (const Error e = m.place(path, place); e != Error::None) {
        return e == Error::BadName ? Error::PathNotFound : e;
    }
    if (!place.exists || (place.slot.record.attributes & attr::kDirectory) == 0) {
        return Error::PathNotFound;
    }
    Folder folder;
    if (const Error e = m.load(place.slot.record.cluster, folder); e != Error::None) {
        return e;
    }
    for (const Slot& s : m.slots(folder)) {
        const std::string name = to_text(s.record.name);
        // The two dot entries are part of each folder made here, so they do not count; any other
        // listed entry keeps the folder from being removed.
        if (name != "." && name != "..") {
            return Error::NotEmpty;
        }
    }
    bool sound = false;
    // sound is not consulted: on a damaged chain the clusters reached before the break are still
    // the ones released. The entry goes first, as in remove().
    std::vector<std::uint32_t> chain = m.table.chain(place.slot.record.cluster, sound);
    if (const Error e = m.drop_entry(place.folder, place.slot); e != Error::None) {
        return e;
    }
    return m.cut(chain, 0);
}

Error Volume::remove(const Path& path) {
    Mount& m = *m_mount;
    if (const Error e = m.writable(); e != Error::None) {
        return e;
    }
    Place place;
    if (const Error e = m.place(path, place); e != Error::None) {
        return e == Error::BadName ? Error::NotFound : e;
    }
    if (!place.exists) {
        return Error::NotFound;
    }
    const Record& r = place.slot.record;
    // An open file is refused along with folders, labels and read-only files, because its node
    // would go on using an entry and clusters that were given up.
    if ((r.attributes & (attr::kDirectory | attr::kVolume | attr::kReadOnly)) != 0 ||
        m.node_at(m.offset_of(place.folder, place.slot.index))) {
        return Error::Denied;
    }
    bool sound = false;
    std::vector<std::uint32_t> chain = m.table.chain(r.cluster, sound);
    // The entry (and its long name) go first: an interruption then leaves
    // only lost clusters, never an entry over freed ones.
    if (const Error e = m.drop_entry(place.folder, place.slot); e != Error::None) {
        return e;
    }
    return m.cut(chain, 0);
}

Error Volume::rename(const Path& from, const Path& to) {
    Mount& m = *m_mount;
    if (const Error e = m.writable(); e != Error::None) {
        return e;
    }
    Place source;
    if (const Error e = m.place(from, source); e != Error::None) {
        return e == Error::BadName ? Error::NotFound : e;
    }
    if (!source.exists) {
        return Error::NotFound;
    }
    Place target;
    if (const Error e = m.place(to, target); e != Error::None) {
        // Unlike the source, a bad target name is reported as BadName, since here the caller is
        // asking for a new name.
        return e;
    }
    const bool same_folder = source.folder.cluster == target.folder.cluster;
    // Finding the source itself under the new name is no clash. As names match case-blind, this is
    // what lets "a.txt" be renamed to "A.TXT".
    if (target.exists && !(same_folder && target.slot.index == source.slot.index)) {
        return Error::Exists;
    }
    Record r = source.slot.record;
    // Only labels and open files are refused; the read-only bit does not prevent a rename.
    if ((r.attributes & attr::kVolume) != 0 ||
        m.node_at(m.offset_of(source.folder, source.slot.index))) {
        return Error::Denied;
    }
    if (same_folder) {
        // One sector write: the old long name (which would no longer match)
        // and the new short name together.
        Folder& f = source.folder;
        for (std::size_t i = source.slot.first; i < source.slot.index; ++i) {
            f.entry(i)[0] = kDeleted;
        }
        r.name = target.raw;
        // The case bits described the old name's letters and must not be applied to the new one.
        r.case_bits = 0;
        encode(r, f.entry(source.slot.index));
        // The range covers the long-name slots and the short entry: first 4 and index 6 write
        // three entries starting at 4.
        return m.write_entries(f, source.slot.first, source.slot.index - source.slot.first + 1);
    }
    if ((r.attributes & attr::kDirectory) != 0) {
        return Error::Denied; // DOS moves no folder into another
    }
    // Into another folder: a copy of the data under the new entry first,
    // then the old entry goes, then its clusters. Interrupted, there are two
    // whole files or one and lost clusters, never two entries on one chain.
    bool sound = false;
    const std::vector<std::uint32_t> old_chain = m.table.chain(r.cluster, sound);
    const std::uint32_t cb = m.g.cluster_bytes;
    // The size is rounded up to whole clusters: 5000 bytes at 2048 per cluster need (5000 + 2047)
    // / 2048 = 3. The sum is 64-bit so a size near 4 GB cannot wrap. An empty file has a sound
    // chain of length 0 and passes.
    if (!sound || old_chain.size() < (std::uint64_t{r.size} + cb - 1) / cb) {
        return Error::Damaged;
    }
    std::size_t index = 0;
    if (const Error e = m.free_slot(target.folder, index); e != Error::None) {
        return e;
    }
    std::vector<std::uint32_t> chain;
    std::vector<std::uint8_t> cluster(cb);
    // The new chain is as long as the old one, and nth picks the old cluster that matches each new
    // one. One cluster-sized buffer serves the whole copy, whatever the file's size.
    const Error e = m.grow(
        chain, static_cast<std::uint32_t>(old_chain.size()), [&](std::uint32_t c, std::size_t nth) {
            if (!m.image->read(m.g.cluster_offset(old_chain[nth]), cluster.data(), cb)) {
                return Error::Io;
            }
            return m.image->write(m.g.cluster_offset(c), cluster.data(), cb) ? Error::None
                                                                             : m.fail();
        });
    if (e != Error::None) {
        return e;
    }
    // Starting from the old record keeps size, times and attributes. Only the short entry is
    // written, so a long name does not follow the file into the other folder.
    Record moved = r;
    moved.name = target.raw;
    moved.case_bits = 0;
    moved.cluster = chain.empty() ? 0 : static_cast<std::uint16_t>(chain.front());
    encode(moved, target.folder.entry(index));
    if (const Error e2 = m.write_entries(target.folder, index, 1); e2 != Error::None) {
        return e2;
    }
    // The source folder may have been the one that grew; read it afresh.
    Folder folder;
    if (const Error e2 = m.load(source.folder.cluster, folder); e2 != Error::None) {
        return e2;
    }
    // source.slot was found in the earlier load, so this relies on entries keeping their index
    // when a folder grows.
    if (const Error e2 = m.drop_entry(folder, source.slot); e2 != Error::None) {
        return e2;
    }
    std::vector<std::uint32_t> old = old_chain;
    return m.cut(old, 0);
}

Error Volume::set_attributes(const Path& path, std::uint8_t attributes) {
    Mount& m = *m_mount;
    if (const Error e = m.writable(); e != Error::None) {
        return e;
    }
    if ((attributes & (attr::kDirectory | attr::kVolume)) != 0) {
        return Error::Denied;
    }
    Place place;
    if (const Error e = m.place(path, place); e != Error::None) {
        return e == Error::BadName ? Error::NotFound : e;
    }
    if (!place.exists || (place.slot.record.attributes & attr::kVolume) != 0) {
        return Error::NotFound;
    }
    // The directory bit comes from the stored entry and the rest from the caller: a folder (0x10)
    // made hidden (0x02) ends up as 0x12.
    const auto kept = static_cast<std::uint8_t>(place.slot.record.attributes & attr::kDirectory);
    const auto bits = static_cast<std::uint8_t>(
        kept | (attributes & (attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive)));
    // For an open file the node's record is the current one. Changing only the stored entry would
    // leave list() and stat() showing the old bits, and a later write of the record would put them
    // back.
    if (const std::shared_ptr<Node> n = m.node_at(m.offset_of(place.folder, place.slot.index))) {
        n->record.attributes = bits;
        return m.write_record(n->entry_offset, n->record);
    }
    place.slot.record.attributes = bits;
    encode(place.slot.record, place.folder.entry(place.slot.index));
    return m.write_entries(place.folder, place.slot.index, 1);
}

} // namespace terminal::fat
