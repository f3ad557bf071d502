// Drives and folders: the current drive and each drive's current folder,
// free space counted in clusters of the configured capacity, disk reset
// and the generic block-device request.

#include "dos/private/state.h"

#include <algorithm>
#include <cstring>

namespace terminal {

namespace err = platform::dos_error;

namespace {

constexpr std::uint16_t kCardAccessRequest = 0x086C; // category 08h, minor code 6Ch

} // namespace

std::uint32_t DosMachine::State::clusters_of(int drive, std::uint64_t bytes) const {
    const std::uint64_t cluster = drives[static_cast<std::size_t>(drive)].geometry.cluster_bytes;
    if (cluster == 0) {
        return 0;
    }
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>((bytes + cluster - 1) / cluster, 0xFFFFFFFF));
}

std::uint32_t DosMachine::State::total_clusters(int drive) const {
    const DriveGeometry& g = drives[static_cast<std::size_t>(drive)].geometry;
    return g.cluster_bytes == 0 ? 0 : g.capacity_bytes / g.cluster_bytes;
}

std::uint32_t DosMachine::State::used_clusters(int drive) {
    Drive& d = drives[static_cast<std::size_t>(drive)];
    if (!d.used_known) {
        // Counted once and then kept up to date by the calls that change it.
        d.used_clusters = d.host->used_clusters(d.geometry.cluster_bytes);
        d.used_known = true;
    }
    return d.used_clusters;
}

std::uint32_t DosMachine::State::available_clusters(int drive) {
    const Drive& d = drives[static_cast<std::size_t>(drive)];
    std::uint32_t total = total_clusters(drive);
    if (d.cluster_cap) {
        total = std::min(total, *d.cluster_cap);
    }
    const std::uint32_t used = used_clusters(drive);
    return used >= total ? 0 : total - used;
}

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
    constexpr std::size_t kBuffer = 64;
    const std::size_t n = std::min(text.size(), kBuffer - 1);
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
    if (s.host(d).stat({}, root) != err::kNone || g.cluster_bytes == 0 || g.bytes_per_sector == 0) {
        return err::kInvalidDrive;
    }
    free.total_clusters =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(s.total_clusters(d), 0xFFFF));
    free.available_clusters =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(s.available_clusters(d), 0xFFFF));
    free.bytes_per_sector = g.bytes_per_sector;
    free.sectors_per_cluster = static_cast<std::uint16_t>(g.cluster_bytes / g.bytes_per_sector);
    return err::kNone;
}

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
        std::memcpy(request.params, params, sizeof(request.params));
    }
    s.block_requests.push_back(request);
    if (drive == 1 && cx == kCardAccessRequest && params != nullptr) {
        s.card_access_mode = request.params[1] == 1;
        return err::kNone;
    }
    return err::kInvalidFunction;
}

} // namespace terminal
