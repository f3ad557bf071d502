#pragma once
// The machine's state and the helpers its calls share: drives and path
// resolution, open files and handle tables, the card and fault checks,
// the memory arena and the interrupt vector table.

#include "dos/dos_machine.h"
#include "dos/host.h"
#include "dos/private/folder_host.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace terminal {

// What an open handle refers to; shared by duplicated and inherited handles.
struct OpenFile {
    enum class Kind : std::uint8_t { Host, Console, Null };
    Kind kind = Kind::Host;
    std::unique_ptr<dos::File> file;
    int drive = -1; // 0 = A
    bool text = false;
    bool can_read = true;
    bool can_write = true;
    bool dirty = false; // written since opened: its close reaches the disk
    std::uint32_t* live = nullptr;

    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (live != nullptr) {
            --*live;
        }
    }
};
using FileRef = std::shared_ptr<OpenFile>;

inline constexpr std::size_t kHandleCount = 20;

struct Process {
    std::array<FileRef, kHandleCount> handles{};
};

struct Drive {
    bool exists = false; // one of A, D, I, J
    std::unique_ptr<dos::Host> host;
    DriveGeometry geometry{};
    std::vector<std::string> cwd; // normalised components
    bool used_known = false;
    std::uint32_t used_clusters = 0;
    std::optional<std::uint32_t> cluster_cap; // a filled drive's limit
};

// A DOS path taken apart: drive and normalised components.
struct DosPath {
    int drive = 0;
    std::vector<std::string> parts;
};

struct FaultSlot {
    DosFault fault;
    std::uint32_t seen = 0;
};

struct Search {
    std::uint32_t id = 0;
    int drive = 0;
    std::vector<platform::FindData> entries;
    std::size_t next = 0;
};

struct Block {
    std::uint32_t paragraphs = 0;
    std::size_t owner = 0; // process depth that allocated it
};

struct DosMachine::State {
    Settings settings;
    const ProgramRegistry* programs = nullptr;
    EventLog* events = nullptr;
    CardState card = CardState::Ok;

    std::array<Drive, 26> drives{};
    std::shared_ptr<dos::FolderStore> folder_store; // null when no drive is on a host folder
    std::uint8_t current_drive = 3;                 // D

    std::vector<Process> processes;
    std::uint32_t live_files = 0;

    std::vector<FaultSlot> faults;
    bool memory_exhausted = false;
    bool writes_refused = false;
    bool card_access_mode = false;
    std::vector<BlockRequest> block_requests;
    std::uint32_t disk_resets = 0;
    std::function<void(const PathCall&)> observer;

    std::vector<Search> searches;
    std::uint32_t next_search = 1;

    // Zeroed as calloc gives it: the kernel's fresh pages, touched only
    // where blocks are used, rather than a clearing of the whole arena.
    struct FreeArena {
        void operator()(std::max_align_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::max_align_t[], FreeArena> arena;
    std::uint32_t arena_paragraphs = 0;
    std::map<std::uint32_t, Block> blocks; // by first paragraph

    std::array<platform::InterruptHandler, 256> vectors{};
    std::map<std::string, std::string> environment;

    // Paths (paths.cpp).
    std::uint16_t parse(const char* path, DosPath& out, bool wildcards) const;
    dos::Host& host(int drive) const { return *drives[static_cast<std::size_t>(drive)].host; }
    // A call on one named entry: `text` parsed without wildcards, an empty
    // path or a device name refused with `refusal`, then the drive checked
    // with `guard`.
    std::uint16_t locate(DosCall call, const char* text, bool writes, std::uint16_t refusal,
                         DosPath& path);
    std::string dos_text(const DosPath& path) const; // "D:\DATA\X"
    void observe(DosCall call, const char* path) const;

    // Card and faults (guard.cpp). 0: go on; else the error to fail with.
    std::uint16_t guard(DosCall call, int drive, bool writes);
    std::uint16_t check_card(int drive, bool writes);
    std::uint16_t check_faults(DosCall call, int drive, bool writes);
    std::uint16_t raise_critical(int drive, int code, bool writes);
    bool card_missing() const;

    // Handles (files.cpp).
    Process& process() { return processes.back(); }
    FileRef* slot(platform::FileHandle handle);
    std::uint16_t install(FileRef file, platform::FileHandle& handle);
    FileRef make_file(OpenFile::Kind kind);

    // Space (drives.cpp).
    std::optional<dos::Capacity> volume_capacity(int drive) const; // a drive on a volume
    std::uint32_t cluster_size(int drive) const;
    std::uint32_t total_clusters(int drive) const;
    std::uint32_t used_clusters(int drive);
    std::uint32_t available_clusters(int drive);
    std::uint32_t clusters_of(int drive, std::uint64_t bytes) const;
    void forget_usage(int drive) { drives[static_cast<std::size_t>(drive)].used_known = false; }
    void add_usage(int drive, std::int64_t clusters);
};

inline constexpr int kDriveA = 0;

} // namespace terminal
