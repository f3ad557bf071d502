// Drives and folders: the current drive and each drive's current folder,
// free space counted in clusters of the configured capacity or of the
// drive's own volume, disk reset and the generic block-device request.

#include "dos/private/state.h"

#include <algorithm>
#include <cstring>

namespace terminal {

namespace err = platform::dos_error;

namespace {

constexpr std::size_t kCurrentFolderBytes =
    64; // the current folder's report, its end mark included

constexpr std::uint16_t kCardAccessRequest = 0x086C; // category 08h, minor code 6Ch

} // namespace

// An empty result means the host reports no size of its own, and callers fall back to the
// configured geometry.
std::optional<dos::Capacity> DosMachine::State::volume_capacity(int drive) const {
    const Drive& d = drives[static_cast<std::size_t>(drive)];
    return d.host ? d.host->capacity() : std::nullopt;
}

std::uint32_t DosMachine::State::cluster_size(int drive) const {
    if (const auto volume = volume_capacity(drive)) {
        return volume->cluster_bytes;
    }
    return drives[static_cast<std::size_t>(drive)].geometry.cluster_bytes;
}

// Rounds up, since a partly filled cluster is taken whole: with 1024-byte clusters, 1025 bytes
// need 2 and 0 bytes need none. Results too large for 32 bits are held at the maximum.
std::uint32_t DosMachine::State::clusters_of(int drive, std::uint64_t bytes) const {
    const std::uint64_t cluster = cluster_size(drive);
    if (cluster == 0) {
        return 0;
    }
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>((bytes + cluster - 1) / cluster, 0xFFFFFFFF));
}

std::uint32_t DosMachine::State::total_clusters(int drive) const {
    if (const auto volume = volume_capacity(drive)) {
        return volume->total_clusters;
    }
    const DriveGeometry& g = drives[static_cast<std::size_t>(drive)].geometry;
    // A remainder smaller than a cluster is not counted.
    return g.cluster_bytes == 0 ? 0 : g.capacity_bytes / g.cluster_bytes;
}

std::uint32_t DosMachine::State::used_clusters(int drive) {
    // A volume counts its own clusters, folders that grew included.
    if (const auto volume = volume_capacity(drive)) {
        // The min keeps the subtraction from wrapping if a volume reports more free clusters than
        // it has; used is then 0.
        return volume->total_clusters - std::min(volume->free_clusters, volume->total_clusters);
    }
    Drive& d = drives[static_cast<std::size_t>(drive)];
    if (!d.used_known) {
        // Counted once and then kept up to date by the calls that change it.
        d.used_clusters = d.host->used_clusters(d.geometry.cluster_bytes);
        d.used_known = true;
    }
    return d.used_clusters;
}

// The cap set by fill_drive acts as a smaller total. With 1000 clusters, a cap of 125 and 120
// used, 5 are available; at 130 used the answer is 0 instead of a wrapped number.
std::uint32_t DosMachine::State::available_clusters(int drive) {
    const Drive& d = drives[static_cast<std::size_t>(drive)];
    std::uint32_t total = total_clusters(drive);
    if (d.cluster_cap) {
        total = std::min(total, *d.cluster_cap);
    }
    const std::uint32_t used = used_clusters(drive);
    return used >= total ? 0 : total - used;
}

// Takes a negative count for released clusters and stops at 0. Before the first count there is
// nothing to adjust: the later count from the host will include the change.
void DosMachine::State::add_usage(int drive, std::int64_t clusters) {
    Drive& d = drives[static_cast<std::size_t>(drive)];
    if (d.used_known) {
        d.used_clusters = static_cast<std::uint32_t>(
            std::max<std::int64_t>(0, static_cast<std::int64_t>(d.used_clusters) + clusters));
    }
}

std::uint8_t DosMachine::current_drive() {
    return m_state->current_drive;
}

// Here 0 is drive A. The calls below that take a drive number use 0 for the current drive and 1
// for A.
std::uint16_t DosMachine::set_current_drive(std::uint8_t drive) {
    if (drive >= m_state->drives.size() || !m_state->drives[drive].exists) {
        return err::kInvalidDrive;
    }
    m_state->current_drive = drive;
    return err::kNone;
}

std::uint16_t DosMachine::change_directory(const char* path) {
    State& s = *m_state;
    DosPath p;
    if (const std::uint16_t e = s.parse(path, p, false); e != err::kNone) {
        return e;
    }
    if (const std::uint16_t e = s.guard(DosCall::Any, p.drive, false); e != err::kNone) {
        return e;
    }
    // The current folder must fit the 64 bytes its report gives it (63 and
    // the end mark): one that would not is refused here, never cut later.
    std::size_t length = 0;
    for (const std::string& part : p.parts) {
        length += part.size() + (length > 0 ? 1 : 0);
    }
    if (length > kCurrentFolderBytes - 1) {
        return err::kPathNotFound;
    }
    dos::Info info;
    if (s.host(p.drive).stat(p.parts, info) != err::kNone || !info.folder) {
        return err::kPathNotFound;
    }
    s.drives[static_cast<std::size_t>(p.drive)].cwd = p.parts;
    return err::kNone;
}

std::uint16_t DosMachine::current_directory(std::uint8_t drive, char* buffer) {
    State& s = *m_state;
    buffer[0] = '\0';
    const std::size_t index = drive == 0 ? s.current_drive : static_cast<std::size_t>(drive - 1);
    if (index >= s.drives.size() || !s.drives[index].exists) {
        return err::kInvalidDrive;
    }
    std::string text;
    for (const std::string& part : s.drives[index].cwd) {
        if (!text.empty()) {
            text += '\\';
        }
        text += part;
    }
    const std::size_t n = std::min(text.size(), kCurrentFolderBytes - 1); // never more: see above
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return err::kNone;
}

std::uint16_t DosMachine::free_space(std::uint8_t drive, platform::DiskFree& free) {
    State& s = *m_state;
    const std::size_t index = drive == 0 ? s.current_drive : static_cast<std::size_t>(drive - 1);
    if (index >= s.drives.size() || !s.drives[index].exists) {
        return err::kInvalidDrive;
    }
    const int d = static_cast<int>(index);
    if (const std::uint16_t e = s.guard(DosCall::Any, d, false); e != err::kNone) {
        return e;
    }
    dos::Info root;
    const DriveGeometry& g = s.drives[index].geometry;
    const auto volume = s.volume_capacity(d);
    const std::uint32_t cluster_bytes = s.cluster_size(d);
    const std::uint32_t sector_bytes = volume ? volume->bytes_per_sector : g.bytes_per_sector;
    // Reading the root shows that the drive answers. A zero sector size must stop here, as it is a
    // divisor below.
    if (s.host(d).stat({}, root) != err::kNone || cluster_bytes == 0 || sector_bytes == 0) {
        return err::kInvalidDrive;
    }
    // The result fields have 16 bits, so 70000 clusters are reported as 65535 instead of wrapping
    // to 4464.
    free.total_clusters =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(s.total_clusters(d), 0xFFFF));
    free.available_clusters =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(s.available_clusters(d), 0xFFFF));
    free.bytes_per_sector = static_cast<std::uint16_t>(sector_bytes);
    // For example, 2048-byte clusters on 512-byte sectors give 4.
    free.sectors_per_cluster = static_cast<std::uint16_t>(cluster_bytes / sector_bytes);
    return err::kNone;
}

// Only counts the call; no drive is touched.
void DosMachine::disk_reset() {
    ++m_state->disk_resets;
}

std::uint16_t DosMachine::generic_block_request(std::uint8_t drive, std::uint16_t cx,
                                                void* params) {
    State& s = *m_state;
    BlockRequest request;
    request.drive = drive;
    request.cx = cx;
    if (params != nullptr) {
        // Non-null params must point to at least two bytes, whatever the request code.
        std::memcpy(request.params, params, sizeof(request.params));
    }
    // Recorded before it is judged, so refused requests appear in the list too.
    s.block_requests.push_back(request);
    if (drive == 1 && cx == kCardAccessRequest && params != nullptr) {
        // Drive 1 is A. The second byte turns the mode on when it is exactly 1; other values turn
        // it off.
        s.card_access_mode = request.params[1] == 1;
        return err::kNone;
    }
    return err::kInvalidFunction;
}

} // namespace terminal
