/*
 * Moves whole files between memory and the terminal's DOS in pieces that fit its 16-bit byte
 * counts. Reading gives back the bytes, writing gives back an empty string or a message ready for
 * the user. When a write fails, the partial file is closed and removed before write_failure
 * measures the free space, and that order decides what the message says.
 */
#include "dos_files.h"

#include "dos_names.h"
#include "messages.h"

#include <algorithm>

namespace app {

std::optional<std::string> read_dos_file(platform::Dos& dos, const std::string& path,
                                         std::size_t limit) {
    platform::FileHandle handle = 0;
    // A failed open is the one case that returns nothing. An empty file gives an empty string, and
    // a read error ends the loop with the bytes gathered so far.
    if (dos.open(path.c_str(), platform::open_mode::kRead, handle) != 0) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[4096];
    std::uint16_t done = 0;
    while (bytes.size() < limit) {
        // Asks for no more than the limit still allows: with a limit of 5000 the requests are 4096
        // and then 904 bytes.
        const auto wanted =
            static_cast<std::uint16_t>(std::min(sizeof chunk, limit - bytes.size()));
        if (dos.read(handle, chunk, wanted, done) != 0 || done == 0) {
            break;
        }
        bytes.append(chunk, done);
        if (done < wanted) {
            break; // a DOS read stops short only at the end of the file
        }
    }
    dos.close(handle);
    return bytes;
}

namespace {

std::string drive_name(char letter) {
    return letter == 'A'   ? tr("the memory card")
           : letter == 'D' ? tr("the main unit")
                           : tr("a system drive");
}

// Why a file could not be written: a full drive is named with its free
// space and its capacity, as the store's settings give them.
std::string write_failure(terminal::Machine& machine, const std::string& what,
                          const std::string& path, std::size_t bytes) {
    const char letter = path.empty() ? 'D' : path[0];
    platform::DiskFree free{};
    const terminal::DriveGeometry* drive = machine.settings().drive(letter);
    // DOS numbers drives from 1 for A, so 'D' gives 4; 0 would mean the current drive. Without
    // settings for the drive, or without a free space figure, the plain message at the end is
    // used.
    if (drive != nullptr &&
        machine.dos().free_space(static_cast<std::uint8_t>(letter - 'A' + 1), free) == 0) {
        const std::uint64_t cluster =
            std::uint64_t{free.sectors_per_cluster} * free.bytes_per_sector;
        const std::uint64_t available = free.available_clusters * cluster;
        // Files take whole clusters, so the need is rounded up, with one cluster as the least:
        // 5000 bytes at 2048 per cluster need 3 clusters, 6144 bytes. With 4096 available the
        // drive is reported as full. A cluster size of 0 is kept out of the division.
        const std::uint64_t needed =
            cluster == 0 ? bytes
                         : std::max<std::uint64_t>(1, (bytes + cluster - 1) / cluster) * cluster;
        if (available < needed) {
            return fill(tr("drive {}: ({}) is full: {} bytes free of {}; cannot write {} {}"),
                        {std::string(1, letter), drive_name(letter), std::to_string(available),
                         std::to_string(drive->capacity_bytes), what, sjis_to_utf8(path)});
        }
    }
    return fill(tr("cannot write {} {}"), {what, sjis_to_utf8(path)});
}

} // namespace

std::string write_dos_file(terminal::Machine& machine, const std::string& path,
                           const std::string& bytes, const std::string& what) {
    platform::Dos& dos = machine.dos();
    platform::FileHandle handle = 0;
    // Creating cuts an existing file to nothing at once, so a caller who needs the old contents
    // after a failure must write under another name, as write_table does.
    if (const std::uint16_t e = dos.create(path.c_str(), platform::attribute::kNormal,
                                           platform::open_mode::kWrite, handle);
        e != 0) {
        return fill(tr("cannot create {} {} (DOS error {})"),
                    {what, sjis_to_utf8(path), std::to_string(e)});
    }
    std::size_t at = 0;
    bool failed = false;
    while (at < bytes.size() && !failed) {
        // 0x8000 stays within the 16-bit count: 70000 bytes go out as 32768, 32768 and 4464. Empty
        // `bytes` skip the loop and leave an empty file.
        const auto chunk =
            static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size() - at, 0x8000));
        std::uint16_t done = 0;
        // DOS reports a full disk as success with a short count, so `done` must be compared as
        // well as the error code.
        failed = dos.write(handle, bytes.data() + at, chunk, done) != 0 || done != chunk;
        at += chunk;
    }
    const bool closed = dos.close(handle) == 0;
    if (failed) {
        // Removed before write_failure runs, so that the clusters of the partial file count as
        // free again in its figures.
        dos.remove(path.c_str());
        return write_failure(machine, what, path, bytes.size());
    }
    if (!closed) {
        dos.remove(path.c_str());
        return fill(tr("cannot close {} {}"), {what, sjis_to_utf8(path)});
    }
    return {};
}

} // namespace app
