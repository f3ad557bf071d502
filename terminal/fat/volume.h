#pragma once
// A FAT12 or FAT16 volume in an image file (a card or a main unit kept as a
// `dd` copy), read and written in place. Paths are lists of 8.3 names as
// the DOS layer holds them: Shift-JIS bytes, "NAME.EXT", matched case-blind
// for single-byte letters only. Every change reaches the image at once, in
// an order that an interruption at any write leaves lost clusters at worst:
// data clusters, then the FAT chain (both copies), then the directory entry;
// on shrink and delete the entry first. Long-name entries other systems left
// stay with their file and go when it goes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace terminal::fat {

enum class Error : std::uint8_t {
    None,
    NotFound,     // no such file (DOS 2)
    PathNotFound, // a folder on the way is missing (DOS 3)
    Exists,       // the new name is taken (DOS 5 for rename, create new)
    Denied,       // read-only file, folder where a file is wanted, open file, root (DOS 5)
    NotEmpty,     // rmdir of a folder that holds entries (DOS 5)
    Full,         // no free cluster, or a full root folder; a write says in `done` what went
    BadName,      // no valid 8.3 name
    BadHandle,
    Damaged,  // the chain or folder is unsound here; nothing was written
    ReadOnly, // the volume was opened read-only
    Io,       // the image could not be read or written; the next write starts from the image
};
const char* describe(Error error);

enum class FatType : std::uint8_t { Fat12, Fat16 };

// DOS attribute bits as stored in an entry.
namespace attr {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolume = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
} // namespace attr

using Path = std::vector<std::string>; // components from the root; empty = the root

// One directory entry as listed.
struct Entry {
    std::string name;                   // "NAME.EXT"; a stored 0x05 first byte comes back as 0xE5
    std::array<std::uint8_t, 11> raw{}; // the name bytes exactly as stored
    std::uint8_t attributes = 0;
    std::uint16_t time = 0; // DOS packed time and date of the last write
    std::uint16_t date = 0;
    std::uint32_t size = 0;
    std::uint32_t cluster = 0; // first cluster, 0 for an empty file
    bool long_name = false;    // a long-name chain for it precedes the entry
};

struct Space {
    std::uint32_t total_clusters = 0;
    std::uint32_t free_clusters = 0;
    std::uint32_t cluster_bytes = 0;
    std::uint16_t bytes_per_sector = 0;
    std::uint16_t sectors_per_cluster = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t free_bytes = 0;
};

// Damage the check at mounting found: `path` ("DATA\\DOC.TXT" in the
// entries' own bytes, empty for the volume as a whole), what is wrong with
// it, and the other path it involves (the file whose chain it runs into),
// if any. A volume with damage is mounted read-only.
struct Damage {
    std::string path;
    std::string what;
    std::string other;
};

struct Options {
    bool read_only = false;
    // Tests: the nth write to the image and every one after it fail, as when
    // the card is pulled; 0 never.
    std::uint64_t fail_from_write = 0;
    // Tests: the nth write alone fails, as when the disk that holds the
    // image fills and then has room again; 0 never.
    std::uint64_t fail_only_write = 0;
    // The DOS time and date written into entries; local time when empty.
    std::function<void(std::uint16_t& time, std::uint16_t& date)> clock;
};

using FileId = std::uint32_t;

class Image;
struct Mount;

class Volume {
public:
    // Opens an image file exclusively (a second run on it is refused) and
    // checks its boot sector; null with `error` saying why.
    static std::unique_ptr<Volume> open(const std::filesystem::path& image, const Options& options,
                                        std::string& error);
    // A volume over bytes in memory that stay the caller's (fuzzing, tests);
    // it never grows them.
    static std::unique_ptr<Volume> open_bytes(std::vector<std::uint8_t>& bytes,
                                              const Options& options, std::string& error);
    ~Volume(); // closes what is open, as close() would
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    FatType type() const;
    Space space() const;
    // The label of the root's volume entry, else the boot sector's; trailing
    // blanks cut, empty when there is none.
    std::string label() const;
    Error flush();
    std::uint64_t writes() const; // writes to the image so far
    // What the check at mounting found (at most the first few); empty for a
    // sound volume. `unlisted` counts the damage found beyond these.
    const std::vector<Damage>& damage() const;
    std::size_t unlisted_damage() const;
    // A write aimed past the end of the image was refused: a fault of this
    // library that the fuzz target watches for.
    bool overran() const;

    // Folders: entries in the order they are stored ("." and ".." included,
    // the volume label too, deleted and long-name entries left out).
    Error list(const Path& folder, std::vector<Entry>& out);
    Error stat(const Path& path, Entry& out); // the root answers as a folder
    Error make_directory(const Path& path);
    Error remove_directory(const Path& path);

    Error remove(const Path& path);
    // Within a folder or (files only, as DOS) into another; the moved file's
    // data is copied first so no two entries ever share its clusters.
    Error rename(const Path& from, const Path& to);
    // Read-only, hidden, system, archive; the folder and label bits stay.
    Error set_attributes(const Path& path, std::uint8_t attributes);

    // Files by id; an id keeps its own position.
    Error open_file(const Path& path, bool write, FileId& id);
    // Creates the file, or empties an existing one, with `attributes`
    // (archive added, as DOS does).
    Error create_file(const Path& path, std::uint8_t attributes, FileId& id);
    Error read(FileId id, void* buffer, std::size_t count, std::size_t& done);
    // A full volume takes what fits: Full, with `done` saying how much went.
    Error write(FileId id, const void* buffer, std::size_t count, std::size_t& done);
    Error seek(FileId id, std::uint32_t position); // past the end allowed; a write fills with zeros
    Error tell(FileId id, std::uint32_t& position, std::uint32_t& size) const;
    Error set_length(FileId id, std::uint32_t length);
    Error file_time(FileId id, std::uint16_t& time, std::uint16_t& date) const;
    Error set_file_time(FileId id, std::uint16_t time, std::uint16_t date); // kept over the close
    Error close(FileId id);                                                 // writes time and size
    std::size_t open_files() const;

private:
    Volume(std::unique_ptr<Image> image, const Options& options);
    std::unique_ptr<Mount> m_mount;
};

// Formats `image` (created or replaced, `size_bytes` long) as a card of that
// size: FAT12 for small sizes, FAT16 above, with the layout mkfs.fat chooses
// for the size (as `mkfs.fat -F 16` from 512 MB, with clusters up to 32 KB).
// Sizes under 64 KB and from 2 GB (FAT32) are refused. The data region is
// left a hole of the file, read as zeros.
bool format(const std::filesystem::path& image, std::uint64_t size_bytes, std::string_view label,
            std::string& error);
// The same into bytes (resized to `size_bytes`).
bool format_bytes(std::vector<std::uint8_t>& bytes, std::uint64_t size_bytes,
                  std::string_view label, std::string& error);

} // namespace terminal::fat
