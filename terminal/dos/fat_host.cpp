// The volume's calls in the host's terms: its errors as the DOS codes the
// layer answers, its entries as DOS entries. An open file is an id of the
// volume, closed when the layer lets go of it.

#include "dos/fat_host.h"

#include <algorithm>

namespace terminal::dos {

namespace err = platform::dos_error;

namespace {

// Lets the DOS layer use an opened FAT volume as a drive. open_fat_host opens the image and wraps
// the volume in a FatHost, which passes paths to the volume and hands out FatFile objects that
// carry a file id through reads, writes and seeks. The host and its files share ownership of the
// volume, so it lives until the last of them is gone. The FatHost calls fill their out parameters
// only after the volume has succeeded, so a failed call leaves the caller's values alone.
constexpr std::uint8_t kKeptBits =
    fat::attr::kReadOnly | fat::attr::kHidden | fat::attr::kSystem | fat::attr::kArchive;
// seek and truncate compare against this before narrowing to 32 bits; without the test a length of
// 0x100000000 would wrap to 0.
constexpr std::uint64_t kLargestFile = 0xFFFFFFFF;

// Several volume errors fold into one DOS code, so a caller cannot tell a full root folder from a
// damaged volume.
std::uint16_t dos_code(fat::Error e) {
    switch (e) {
    case fat::Error::None:
        return err::kNone;
    case fat::Error::NotFound:
        return err::kFileNotFound;
    case fat::Error::PathNotFound:
    case fat::Error::BadName: // a name the volume cannot hold
        return err::kPathNotFound;
    case fat::Error::BadHandle:
        return err::kInvalidHandle;
    case fat::Error::ReadOnly:
        return err::kWriteProtected;
    case fat::Error::Exists:
    case fat::Error::Denied:
    case fat::Error::NotEmpty:
    case fat::Error::Full: // a full root folder, or no cluster for a folder
    case fat::Error::Damaged:
    case fat::Error::Io:
        return err::kAccessDenied;
    }
    // Reached by a value that no case lists. The switch has no default, so a compiler can warn
    // when an enumerator is added.
    return err::kAccessDenied;
}

// A folder reports size 0 whatever its entry holds, and the mask drops the volume-label bit.
Info info_of(const fat::Entry& e) {
    Info info;
    info.folder = (e.attributes & fat::attr::kDirectory) != 0;
    info.size = info.folder ? 0 : e.size;
    info.time = e.time;
    info.date = e.date;
    info.attributes = static_cast<std::uint8_t>(e.attributes & (kKeptBits | fat::attr::kDirectory));
    return info;
}

// Owns one open id of the volume. Copying is deleted because two copies would close the same id
// twice.
class FatFile final : public File {
public:
    FatFile(std::shared_ptr<fat::Volume> volume, fat::FileId id)
        : m_volume(std::move(volume)), m_id(id) {}
    ~FatFile() override { m_volume->close(m_id); }
    FatFile(const FatFile&) = delete;
    FatFile& operator=(const FatFile&) = delete;

    bool read(std::uint8_t* buffer, std::size_t count, std::size_t& got) override {
        got = 0;
        return m_volume->read(m_id, buffer, count, got) == fat::Error::None;
    }

    // A full volume counts as success, so the caller must compare put with count to notice a short
    // write.
    bool write(const std::uint8_t* buffer, std::size_t count, std::size_t& put) override {
        put = 0;
        const fat::Error e = m_volume->write(m_id, buffer, count, put);
        return e == fat::Error::None || e == fat::Error::Full; // full: fewer bytes went
    }

    // Works out an absolute target, which is what the volume's seek takes. With size 100, kEnd and
    // offset -30 give 70; at position 10, kCurrent and -20 give -10, which is refused. position is
    // written only on success.
    bool seek(std::int64_t offset, std::uint8_t origin, std::uint64_t& position) override {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
        if (m_volume->tell(m_id, at, size) != fat::Error::None) {
            return false;
        }
        std::int64_t base = 0;
        if (origin == platform::seek_origin::kCurrent) {
            base = at;
        } else if (origin == platform::seek_origin::kEnd) {
            base = size;
        } else if (origin != platform::seek_origin::kStart) {
            return false;
        }
        // The sum is signed and 64 bits wide so that a negative result shows before the cast. A
        // target beyond the end of the file passes this test.
        const std::int64_t target = base + offset;
        if (target < 0 || static_cast<std::uint64_t>(target) > kLargestFile ||
            m_volume->seek(m_id, static_cast<std::uint32_t>(target)) != fat::Error::None) {
            return false;
        }
        position = static_cast<std::uint64_t>(target);
        return true;
    }

    bool size(std::uint64_t& bytes) override {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
        if (m_volume->tell(m_id, at, size) != fat::Error::None) {
            return false;
        }
        bytes = size;
        return true;
    }

    bool truncate(std::uint64_t length) override {
        return length <= kLargestFile &&
               m_volume->set_length(m_id, static_cast<std::uint32_t>(length)) == fat::Error::None;
    }

    bool time(std::uint16_t& time, std::uint16_t& date) override {
        return m_volume->file_time(m_id, time, date) == fat::Error::None;
    }

    bool set_time(std::uint16_t time, std::uint16_t date) override {
        return m_volume->set_file_time(m_id, time, date) == fat::Error::None;
    }

private:
    std::shared_ptr<fat::Volume> m_volume; // open files keep it
    fat::FileId m_id;
};

class FatHost final : public Host {
public:
    explicit FatHost(std::shared_ptr<fat::Volume> volume) : m_volume(std::move(volume)) {}

    bool present() override { return true; }

    std::uint16_t stat(const Path& path, Info& info) override {
        fat::Entry e;
        if (const fat::Error r = m_volume->stat(path, e); r != fat::Error::None) {
            return dos_code(r);
        }
        info = info_of(e);
        return err::kNone;
    }

    // Entries keep the order the volume returned, and wanted is given the name as stored.
    std::uint16_t list(const Path& folder, const std::function<bool(const std::string&)>& wanted,
                       std::vector<Listed>& entries) override {
        std::vector<fat::Entry> found;
        if (const fat::Error r = m_volume->list(folder, found); r != fat::Error::None) {
            return dos_code(r);
        }
        entries.clear();
        for (const fat::Entry& e : found) {
            // The layer lists "." and ".." itself; a label is no file.
            if (e.name == "." || e.name == ".." || (e.attributes & fat::attr::kVolume) != 0 ||
                !wanted(e.name)) {
                continue;
            }
            entries.push_back(Listed{e.name, info_of(e)});
        }
        return err::kNone;
    }

    // The volume learns only whether writing is wanted, so Write and ReadWrite open alike;
    // refusing reads on a write-only handle is left to can_read in DosMachine.
    std::uint16_t open(const Path& path, Access access, std::unique_ptr<File>& file) override {
        fat::FileId id = 0;
        if (const fat::Error r = m_volume->open_file(path, access != Access::Read, id);
            r != fat::Error::None) {
            return dos_code(r);
        }
        file = std::make_unique<FatFile>(m_volume, id);
        return err::kNone;
    }

    std::uint16_t create(const Path& path, std::uint8_t attributes, std::unique_ptr<File>& file,
                         std::optional<Info>& replaced) override {
        fat::Entry before;
        // The old entry must be read before create_file replaces it: DosMachine::create needs the
        // old size to give its clusters back. An empty path, the root folder, is not counted as an
        // earlier file.
        const bool existed = m_volume->stat(path, before) == fat::Error::None && !path.empty();
        fat::FileId id = 0;
        if (const fat::Error r =
                m_volume->create_file(path, static_cast<std::uint8_t>(attributes & kKeptBits), id);
            r != fat::Error::None) {
            return dos_code(r);
        }
        if (existed) {
            replaced = info_of(before);
        }
        file = std::make_unique<FatFile>(m_volume, id);
        return err::kNone;
    }

    // The entry is read first because its size and times can no longer be looked up after the
    // removal.
    std::uint16_t remove(const Path& path, Info& removed) override {
        fat::Entry e;
        if (const fat::Error r = m_volume->stat(path, e); r != fat::Error::None) {
            return dos_code(r);
        }
        if (const fat::Error r = m_volume->remove(path); r != fat::Error::None) {
            return dos_code(r);
        }
        removed = info_of(e);
        return err::kNone;
    }

    std::uint16_t rename(const Path& from, const Path& to) override {
        return dos_code(m_volume->rename(from, to));
    }

    std::uint16_t make_folder(const Path& path) override {
        return dos_code(m_volume->make_directory(path));
    }

    // A missing folder is a path error here, where dos_code alone would answer with the file
    // error.
    std::uint16_t remove_folder(const Path& path) override {
        const fat::Error r = m_volume->remove_directory(path);
        return r == fat::Error::NotFound ? err::kPathNotFound : dos_code(r);
    }

    // The mask keeps the directory and volume bits of a request from reaching the volume.
    std::uint16_t set_attributes(const Path& path, std::uint8_t attributes) override {
        return dos_code(
            m_volume->set_attributes(path, static_cast<std::uint8_t>(attributes & kKeptBits)));
    }

    // The volume counts in its own clusters, so the size passed in is ignored. The min keeps the
    // unsigned subtraction from wrapping: total 100 with free 120 gives 0.
    std::uint32_t used_clusters(std::uint32_t /*cluster_bytes*/) override {
        const fat::Space s = m_volume->space();
        return s.total_clusters - std::min(s.free_clusters, s.total_clusters);
    }

    std::optional<Capacity> capacity() override {
        const fat::Space s = m_volume->space();
        return Capacity{s.total_clusters, s.free_clusters, s.cluster_bytes, s.bytes_per_sector};
    }

private:
    std::shared_ptr<fat::Volume> m_volume;
};

} // namespace

std::unique_ptr<Host> open_fat_host(const std::filesystem::path& image, const fat::Options& options,
                                    std::string& error, std::vector<fat::Damage>* damage) {
    std::shared_ptr<fat::Volume> volume = fat::Volume::open(image, options, error);
    if (!volume) {
        return nullptr;
    }
    // Overwrites the caller's list, and only after a successful open. With 12 entries unlisted, a
    // last line reads "and 12 more damage not listed".
    if (damage != nullptr) {
        *damage = volume->damage();
        if (volume->unlisted_damage() > 0) {
            damage->push_back(fat::Damage{
                "", "and " + std::to_string(volume->unlisted_damage()) + " more damage not listed",
                ""});
        }
    }
    // The damage has to be read before this move, which leaves volume empty.
    return std::make_unique<FatHost>(std::move(volume));
}

} // namespace terminal::dos
