// The file handle calls: open, create, read, write, seek, close, set
// length, file times and duplicated handles. Text mode writes "\n" as
// CR LF and reads CR LF as "\n"; handles 0-2 start as the console.

#include "common/death_point.h"
#include "common/dos_devices.h"
#include "common/interruption.h"
#include "dos/name_rules.h"
#include "dos/private/state.h"

#include <algorithm>

namespace terminal {

using platform::FileHandle;
namespace err = platform::dos_error;

namespace {

// Carries out the handle calls on a per-process table whose slots hold shared references to open
// files. open and create parse the path, settle device names, run the drive's guard and only then
// ask the drive's host for a file, which install puts in the first free slot. Later calls find the
// file again through slot and treat the console and NUL apart from host files. Calls that change a
// file's length pass the difference in clusters to add_usage, so the drive's count depends on the
// size being taken before the change.
constexpr std::size_t kChunk = 4096;

} // namespace

// Only Host files are counted in live_files and given the counter's address. open and create call
// this for a Host file after the host has succeeded, so a failed open leaves the count unchanged.
FileRef DosMachine::State::make_file(OpenFile::Kind kind) {
    auto file = std::make_shared<OpenFile>();
    file->kind = kind;
    if (kind == OpenFile::Kind::Host) {
        file->live = &live_files;
        ++live_files;
    }
    return file;
}

// Null both for a handle out of range and for an empty slot, so callers need one test. The result
// points at the table slot, not at the file, which lets close empty it.
FileRef* DosMachine::State::slot(FileHandle handle) {
    if (handle >= kHandleCount) {
        return nullptr;
    }
    FileRef& ref = process().handles[handle];
    return ref ? &ref : nullptr;
}

// Takes the lowest free slot, which DOS programs rely on when they close a standard handle and
// open a file in its place. handle is written only on success; with a full table the reference
// passed in is dropped, and a file nothing else holds goes with it.
std::uint16_t DosMachine::State::install(FileRef file, FileHandle& handle) {
    auto& table = process().handles;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) {
            table[i] = std::move(file);
            handle = static_cast<FileHandle>(i);
            return err::kNone;
        }
    }
    return err::kTooManyOpenFiles;
}

namespace {

// CON and NUL open as devices; the other device names are refused so no
// host file of that name is ever made.
std::uint16_t open_device(DosMachine::State& s, const std::string& name, bool& handled,
                          FileHandle& handle) {
    // handled is true for a refused device as well, so the caller must return this result and not
    // go on to the host.
    handled = is_dos_device_name(name);
    if (!handled) {
        return err::kNone;
    }
    const std::string_view device = dos_names::device_of(name);
    if (device.empty()) {
        return err::kAccessDenied;
    }
    auto file = s.make_file(device == "CON" ? OpenFile::Kind::Console : OpenFile::Kind::Null);
    return s.install(std::move(file), handle);
}

} // namespace

// Device names are settled before writes_refused and the guard, so CON and NUL open without either
// being asked. Of mode, only the two access bits and the text bit are used.
std::uint16_t DosMachine::open(const char* path, std::uint16_t mode, FileHandle& handle) {
    State& s = *m_state;
    s.observe(DosCall::Open, path);
    DosPath p;
    if (const std::uint16_t e = s.parse(path, p, false); e != err::kNone) {
        return e;
    }
    const std::uint16_t access = mode & 0x03;
    // Two bits can also hold 3, which is no access mode.
    if (access > platform::open_mode::kReadWrite) {
        return err::kInvalidAccess;
    }
    // No parts means the root folder, which cannot be opened as a file.
    if (p.parts.empty()) {
        return err::kAccessDenied;
    }
    bool device = false;
    if (const std::uint16_t e = open_device(s, p.parts.back(), device, handle); device) {
        return e;
    }
    if (access != platform::open_mode::kRead && s.writes_refused) {
        return err::kAccessDenied;
    }
    if (const std::uint16_t e = s.guard(DosCall::Open, p.drive, false); e != err::kNone) {
        return e;
    }
    const dos::Access how = access == platform::open_mode::kRead    ? dos::Access::Read
                            : access == platform::open_mode::kWrite ? dos::Access::Write
                                                                    : dos::Access::ReadWrite;
    std::unique_ptr<dos::File> opened;
    if (const std::uint16_t e = s.host(p.drive).open(p.parts, how, opened); e != err::kNone) {
        return e;
    }
    FileRef file = s.make_file(OpenFile::Kind::Host);
    file->file = std::move(opened);
    file->drive = p.drive;
    file->text = (mode & platform::open_mode::kText) != 0;
    file->can_read = access != platform::open_mode::kWrite;
    file->can_write = access != platform::open_mode::kRead;
    return s.install(std::move(file), handle);
}

std::uint16_t DosMachine::create(const char* path, std::uint8_t attributes, std::uint16_t mode,
                                 FileHandle& handle) {
    State& s = *m_state;
    s.observe(DosCall::Create, path);
    DosPath p;
    if (const std::uint16_t e = s.parse(path, p, false); e != err::kNone) {
        return e;
    }
    if (p.parts.empty() ||
        (attributes & (platform::attribute::kDirectory | platform::attribute::kVolume)) != 0) {
        return err::kAccessDenied;
    }
    bool device = false;
    if (const std::uint16_t e = open_device(s, p.parts.back(), device, handle); device) {
        return e;
    }
    if (const std::uint16_t e = s.guard(DosCall::Create, p.drive, true); e != err::kNone) {
        return e;
    }
    std::unique_ptr<dos::File> made;
    std::optional<dos::Info> replaced;
    if (const std::uint16_t e = s.host(p.drive).create(p.parts, attributes, made, replaced);
        e != err::kNone) {
        return e;
    }
    // The old file's clusters are given back here; the new file starts empty, so nothing is added
    // until it is written. Replacing a file of 3 clusters passes -3.
    if (replaced) {
        s.add_usage(p.drive, -static_cast<std::int64_t>(s.clusters_of(p.drive, replaced->size)));
    }
    FileRef file = s.make_file(OpenFile::Kind::Host);
    file->file = std::move(made);
    file->drive = p.drive;
    file->text = (mode & platform::open_mode::kText) != 0;
    // Creating the file already changed the disk, so its close runs the card check even if nothing
    // is written.
    file->dirty = true;
    return s.install(std::move(file), handle);
}

std::uint16_t DosMachine::read(FileHandle handle, void* buffer, std::uint16_t count,
                               std::uint16_t& done) {
    State& s = *m_state;
    done = 0;
    FileRef* ref = s.slot(handle);
    if (ref == nullptr) {
        return err::kInvalidHandle;
    }
    OpenFile& f = **ref;
    if (f.kind != OpenFile::Kind::Host) {
        return err::kNone; // console input and NUL read as end of file
    }
    if (!f.can_read) {
        return err::kAccessDenied;
    }
    if (const std::uint16_t e = s.guard(DosCall::Read, f.drive, false); e != err::kNone) {
        return e;
    }
    // A run asked to stop: the programs it started read no further, as
    // after a break, and end by their own clean-up; the tool still reads.
    if (interruption() != 0 && s.processes.size() > 1) {
        return err::kReadFault;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (!f.text) {
        std::size_t got = 0;
        if (!f.file->read(out, count, got)) {
            return err::kReadFault;
        }
        done = static_cast<std::uint16_t>(got);
        return err::kNone;
    }
    std::uint8_t raw[kChunk];
    std::size_t produced = 0;
    while (produced < count) {
        // Asking for no more than the room left keeps out in bounds, since one raw byte yields at
        // most one output byte. Joined pairs leave room over: with count 10, five CR LF pairs give
        // 5 bytes and the next pass asks for 5 more.
        const std::size_t want = std::min<std::size_t>(count - produced, sizeof(raw));
        std::size_t n = 0;
        if (!f.file->read(raw, want, n)) {
            return err::kReadFault;
        }
        // End of file is no error: done reports what came before it, possibly 0.
        if (n == 0) {
            break;
        }
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t c = raw[i];
            if (c == '\r') {
                if (i + 1 < n) {
                    if (raw[i + 1] == '\n') {
                        c = '\n';
                        ++i;
                    }
                } else {
                    // A CR at the end of the chunk: look at the byte after it.
                    std::uint8_t next = 0;
                    // The chunk may end where the caller's count does, so the peek also keeps a CR
                    // LF from being split over two calls. At end of file peek stays 0 and the CR
                    // is delivered as it is.
                    std::size_t peek = 0;
                    std::uint64_t back = 0;
                    if (f.file->read(&next, 1, peek) && peek == 1 && next == '\n') {
                        c = '\n';
                    } else if (peek == 1) {
                        // The peeked byte belongs to the next read. Without stepping back, a chunk
                        // ending in the CR of "A CR B" would lose the B.
                        f.file->seek(-1, platform::seek_origin::kCurrent, back);
                    }
                }
            }
            out[produced++] = c;
        }
    }
    done = static_cast<std::uint16_t>(produced);
    return err::kNone;
}

namespace {

// The console: each byte goes out through the video BIOS, whatever handler
// holds INT 10h.
void write_console(DosMachine& dos, const std::uint8_t* in, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        platform::Registers regs;
        // AH 0Eh is the BIOS teletype output and AL the character: "A" (41h) gives 0E41h. regs is
        // made afresh for each byte, so nothing a handler leaves in it carries over.
        regs.ax = static_cast<std::uint16_t>(0x0E00 | in[i]);
        dos.raise_interrupt(platform::interrupt::kVideo, regs);
    }
}

// A file opened in text mode gets CR LF for each LF.
std::vector<std::uint8_t> with_carriage_returns(const std::uint8_t* in, std::uint16_t count) {
    std::vector<std::uint8_t> expanded;
    // A buffer of nothing but LFs doubles in length, so this much room rules out a reallocation.
    // The result can pass 65535 bytes, which is why its length is kept as a size_t.
    expanded.reserve(std::size_t{count} * 2);
    for (std::uint16_t i = 0; i < count; ++i) {
        // The byte before is not looked at: a CR LF from the caller becomes CR CR LF.
        if (in[i] == '\n') {
            expanded.push_back('\r');
        }
        expanded.push_back(in[i]);
    }
    return expanded;
}

// How many of the caller's bytes the first `written` text-mode bytes
// stand for; a CR LF only half written counts as not written.
std::uint16_t text_bytes_written(const std::uint8_t* in, std::uint16_t count, std::size_t written) {
    std::size_t out = 0;
    std::uint16_t consumed = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        // With "A", LF, "B" and 2 bytes written, "A" brings out to 1 and the LF to 3, which is
        // past 2, so the result is 1.
        out += in[i] == '\n' ? 2 : 1;
        if (out > written) {
            break;
        }
        ++consumed;
    }
    return consumed;
}

// How many of `length` bytes at `pos` fit on the drive. A full disk takes
// what fits and reports fewer bytes, as DOS does.
std::size_t bytes_that_fit(DosMachine::State& s, int drive, std::uint64_t size_before,
                           std::uint64_t pos, std::size_t length) {
    // Clusters the file already holds need no free space, so a write that stays within them
    // succeeds on a full drive.
    const std::uint32_t have = s.clusters_of(drive, size_before);
    // The max covers overwriting in the middle, which does not grow the file. A position past the
    // end makes the gap count too.
    const std::uint32_t need = s.clusters_of(drive, std::max(size_before, pos + length));
    if (need <= have) {
        return length;
    }
    const std::uint32_t available = s.available_clusters(drive);
    if (need - have <= available) {
        return length;
    }
    // With have 1, available 1, clusters of 1024 bytes and pos 1000, the limit is 2048 and at most
    // 1048 bytes go. A pos at or past the limit gives 0, where the subtraction would wrap.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(have + available) * s.cluster_size(drive);
    return limit > pos ? static_cast<std::size_t>(std::min<std::uint64_t>(length, limit - pos)) : 0;
}

// A file on a drive's host folder: the guard, text mode, the free space,
// then the write and the drive's usage after it.
std::uint16_t write_host_file(DosMachine::State& s, OpenFile& f, const std::uint8_t* in,
                              std::uint16_t count, std::uint16_t& done) {
    if (!f.can_write) {
        return err::kAccessDenied;
    }
    if (const std::uint16_t e = s.guard(DosCall::Write, f.drive, true); e != err::kNone) {
        return e;
    }
    // Placed after the guard, so an empty write still reports the guard's error, but it changes
    // neither the file's length nor dirty.
    if (count == 0) {
        return err::kNone;
    }
    std::vector<std::uint8_t> expanded;
    const std::uint8_t* data = in;
    std::size_t length = count;
    if (f.text) {
        expanded = with_carriage_returns(in, count);
        data = expanded.data();
        length = expanded.size();
    }
    std::uint64_t size_before = 0;
    std::uint64_t pos = 0;
    if (!f.file->extent(pos, size_before)) {
        return err::kWriteFault;
    }
    const std::uint32_t have = s.clusters_of(f.drive, size_before);
    const std::size_t allowed = bytes_that_fit(s, f.drive, size_before, pos, length);
    std::size_t written = 0;
    // With no room at all the host is not called: the call succeeds with done 0, which is how DOS
    // shows a full disk.
    if (allowed > 0 && !f.file->write(data, allowed, written)) {
        return err::kWriteFault;
    }
    f.dirty = true;
    // Counts the bytes written, not those allowed, because the host may stop short as well, as
    // FatFile::write does on a full volume.
    const std::uint64_t size_after = std::max(size_before, pos + written);
    s.add_usage(f.drive, static_cast<std::int64_t>(s.clusters_of(f.drive, size_after)) -
                             static_cast<std::int64_t>(have));
    // The caller is told about its own bytes: "A" and LF written whole report 2, though 3 bytes
    // reached the file.
    done = f.text ? text_bytes_written(in, count, written) : static_cast<std::uint16_t>(written);
    return err::kNone;
}

} // namespace

std::uint16_t DosMachine::write(FileHandle handle, const void* buffer, std::uint16_t count,
                                std::uint16_t& done) {
    done = 0;
    FileRef* ref = m_state->slot(handle);
    if (ref == nullptr) {
        return err::kInvalidHandle;
    }
    OpenFile& f = **ref;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    switch (f.kind) {
    case OpenFile::Kind::Console:
        write_console(*this, in, count);
        done = count;
        return err::kNone;
    case OpenFile::Kind::Null:
        done = count;
        return err::kNone;
    case OpenFile::Kind::Host:
        break;
    }
    return write_host_file(*m_state, f, in, count, done);
}

std::uint16_t DosMachine::seek(FileHandle handle, std::int32_t offset, std::uint8_t origin,
                               std::uint32_t& position) {
    State& s = *m_state;
    FileRef* ref = s.slot(handle);
    if (ref == nullptr) {
        return err::kInvalidHandle;
    }
    OpenFile& f = **ref;
    // Devices keep no position, so a seek on them succeeds and answers 0.
    if (f.kind != OpenFile::Kind::Host) {
        position = 0;
        return err::kNone;
    }
    if (const std::uint16_t e = s.check_faults(DosCall::Seek, f.drive, false); e != err::kNone) {
        return e;
    }
    if (origin > platform::seek_origin::kEnd) {
        return err::kInvalidFunction;
    }
    std::uint64_t at = 0;
    if (!f.file->seek(offset, origin, at) || at > 0xFFFFFFFF) {
        return err::kInvalidFunction;
    }
    position = static_cast<std::uint32_t>(at);
    return err::kNone;
}

// Empties one slot. The host file goes when its last reference does, so a duplicate stays usable.
// dirty is shared as well: a write through one handle makes the close of either run the write
// checks.
std::uint16_t DosMachine::close(FileHandle handle) {
    State& s = *m_state;
    FileRef* ref = s.slot(handle);
    if (ref == nullptr) {
        return err::kInvalidHandle;
    }
    OpenFile& f = **ref;
    if (f.kind == OpenFile::Kind::Host) {
        death_tick();
        // Only a file that was written reaches the disk when it is closed.
        std::uint16_t e = f.dirty ? s.check_card(f.drive, true) : err::kNone;
        if (e == err::kNone) {
            e = s.check_faults(DosCall::Close, f.drive, f.dirty);
        }
        if (e != err::kNone) {
            return e; // the handle stays open, so the close can be tried again
        }
    }
    ref->reset();
    return err::kNone;
}

std::uint16_t DosMachine::set_length(FileHandle handle, std::uint32_t length) {
    State& s = *m_state;
    FileRef* ref = s.slot(handle);
    if (ref == nullptr) {
        return err::kInvalidHandle;
    }
    OpenFile& f = **ref;
    if (f.kind != OpenFile::Kind::Host || !f.can_write) {
        return err::kAccessDenied;
    }
    if (const std::uint16_t e = s.guard(DosCall::SetLength, f.drive, true); e != err::kNone) {
        return e;
    }
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
    if (!f.file->extent(pos, size)) {
        return err::kWriteFault;
    }
    const std::uint32_t have = s.clusters_of(f.drive, size);
    const std::uint32_t need = s.clusters_of(f.drive, length);
    // Growth that does not fit is refused whole and before the file is touched, unlike a write,
    // which is cut short.
    if (need > have && need - have > s.available_clusters(f.drive)) {
        return err::kWriteFault;
    }
    if (!f.file->truncate(length)) {
        return err::kAccessDenied;
    }
    f.dirty = true;
    // Negative when the file shrinks: from 5 clusters to 2 passes -3. The casts are needed because
    // the unsigned difference would wrap.
    s.add_usage(f.drive, static_cast<std::int64_t>(need) - static_cast<std::int64_t>(have));
    return err::kNone;
}

std::uint16_t DosMachine::get_file_time(FileHandle handle, std::uint16_t& time,
                                        std::uint16_t& date) {
    State& s = *m_state;
    FileRef* ref = s.slot(handle);
    if (ref == nullptr) {
        return err::kInvalidHandle;
    }
    OpenFile& f = **ref;
    // A device has no stored time and gives the same code as a host lookup that fails. No guard
    // runs here, unlike in set_file_time.
    if (f.kind != OpenFile::Kind::Host || !f.file->time(time, date)) {
        return err::kInvalidFunction;
    }
    return err::kNone;
}

std::uint16_t DosMachine::set_file_time(FileHandle handle, std::uint16_t time, std::uint16_t date) {
    State& s = *m_state;
    FileRef* ref = s.slot(handle);
    if (ref == nullptr) {
        return err::kInvalidHandle;
    }
    OpenFile& f = **ref;
    if (f.kind != OpenFile::Kind::Host) {
        return err::kInvalidFunction;
    }
    if (const std::uint16_t e = s.guard(DosCall::Any, f.drive, true); e != err::kNone) {
        return e;
    }
    // dirty is left as it was, so setting the time alone does not bring the card check into close.
    if (!f.file->set_time(time, date)) {
        return err::kAccessDenied;
    }
    return err::kNone;
}

std::uint16_t DosMachine::duplicate_handle(FileHandle handle, FileHandle& copy) {
    State& s = *m_state;
    FileRef* ref = s.slot(handle);
    if (ref == nullptr) {
        return err::kInvalidHandle;
    }
    // Both slots refer to one OpenFile, so they share its position, text mode and dirty: a seek
    // through one moves the other.
    return s.install(*ref, copy);
}

std::uint16_t DosMachine::force_duplicate(FileHandle handle, FileHandle target) {
    State& s = *m_state;
    FileRef* ref = s.slot(handle);
    if (ref == nullptr || target >= kHandleCount) {
        return err::kInvalidHandle;
    }
    // Assigning drops the target's old reference directly, without the checks close makes. A
    // handle duplicated onto itself must still be open, and is then left as it is.
    if (handle != target) {
        s.process().handles[target] = *ref; // an open target is closed first
    }
    return err::kNone;
}

} // namespace terminal
