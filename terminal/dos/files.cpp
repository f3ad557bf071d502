// The file handle calls: open, create, read, write, seek, close, set
// length, file times and duplicated handles. Text mode writes "\n" as
// CR LF and reads CR LF as "\n"; handles 0-2 start as the console.

#include "common/dos_devices.h"
#include "dos/private/name_rules.h"
#include "dos/private/state.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace terminal {

using platform::FileHandle;
namespace err = platform::dos_error;

namespace {

constexpr std::size_t kChunk = 4096;

ssize_t read_some(int fd, void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, count);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Reads until `count` bytes came or the file ended.
ssize_t read_full(int fd, std::uint8_t* buffer, std::size_t count) {
    std::size_t have = 0;
    while (have < count) {
        const ssize_t got = read_some(fd, buffer + have, count - have);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(have);
}

ssize_t write_full(int fd, const std::uint8_t* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(fd, buffer + done, count - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<std::size_t>(put);
    }
    return static_cast<ssize_t>(done);
}

// Opens an existing host file without following a link and without
// blocking on anything that is no regular file.
int open_regular(int dir_fd, const std::string& name, int flags) {
    const int fd = openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Makes a file that was not there: O_EXCL fails on any existing entry, a
// link or a pipe included, so what opens is the new regular file itself.
int create_new(int dir_fd, const std::string& name) {
    return openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

} // namespace

FileRef DosMachine::State::make_file(OpenFile::Kind kind) {
    auto file = std::make_shared<OpenFile>();
    file->kind = kind;
    if (kind == OpenFile::Kind::Host) {
        file->live = &live_files;
        ++live_files;
    }
    return file;
}

FileRef* DosMachine::State::slot(FileHandle handle) {
    if (handle >= kHandleCount) {
        return nullptr;
    }
    FileRef& ref = process().handles[handle];
    return ref ? &ref : nullptr;
}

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

std::uint16_t DosMachine::open(const char* path, std::uint16_t mode, FileHandle& handle) {
    State& s = *m_state;
    s.observe(DosCall::Open, path);
    DosPath p;
    if (const std::uint16_t e = s.parse(path, p, false); e != err::kNone) {
        return e;
    }
    const std::uint16_t access = mode & 0x03;
    if (access > platform::open_mode::kReadWrite) {
        return err::kInvalidAccess;
    }
    if (p.parts.empty()) {
        return err::kAccessDenied;
    }
    bool device = false;
    if (const std::uint16_t e = open_device(s, p.parts.back(), device, handle); device) {
        return e;
    }
    Place place;
    if (const std::uint16_t e = s.guarded_place(DosCall::Open, p, false, place); e != err::kNone) {
        return e;
    }
    if (!place.exists) {
        return err::kFileNotFound;
    }
    if (S_ISDIR(place.st.st_mode) ||
        (access != platform::open_mode::kRead && (place.st.st_mode & S_IWUSR) == 0)) {
        return err::kAccessDenied; // folders and read-only files
    }
    const int flags = access == platform::open_mode::kRead    ? O_RDONLY
                      : access == platform::open_mode::kWrite ? O_WRONLY
                                                              : O_RDWR;
    const int fd = open_regular(place.dir.get(), place.host_name, flags);
    if (fd < 0) {
        return errno == ENOENT ? err::kFileNotFound : err::kAccessDenied;
    }
    FileRef file = s.make_file(OpenFile::Kind::Host);
    file->fd.reset(fd);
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
    Place place;
    if (const std::uint16_t e = s.guarded_place(DosCall::Create, p, true, place); e != err::kNone) {
        return e;
    }
    std::uint32_t old_clusters = 0;
    if (place.exists) {
        if (S_ISDIR(place.st.st_mode) || (place.st.st_mode & S_IWUSR) == 0) {
            return err::kAccessDenied;
        }
        old_clusters = s.clusters_of(p.drive, static_cast<std::uint64_t>(place.st.st_size));
    }
    // A file made here and now carries no bits yet.
    bool fresh = false;
    int fd = -1;
    if (!place.exists) {
        fd = create_new(place.dir.get(), place.host_name);
        fresh = fd >= 0;
    }
    if (fd < 0) {
        fd = open_regular(place.dir.get(), place.host_name, O_RDWR | O_CREAT | O_TRUNC);
    }
    if (fd < 0) {
        return err::kAccessDenied;
    }
    s.add_usage(p.drive, -static_cast<std::int64_t>(old_clusters));
    if ((attributes & platform::attribute::kReadOnly) != 0) {
        struct stat st {};
        fstat(fd, &st);
        fchmod(fd, st.st_mode & ~static_cast<mode_t>(0222));
    }
    const bool nothing_to_clear = fresh && !s.attribute_fallback && place.dir.folder()->bare();
    if ((attributes & (platform::attribute::kHidden | platform::attribute::kSystem |
                       platform::attribute::kArchive)) != 0 ||
        !nothing_to_clear) {
        host::store_bits(place.dir.get(), place.host_name, attributes, s.attribute_fallback);
    }
    FileRef file = s.make_file(OpenFile::Kind::Host);
    file->fd.reset(fd);
    file->drive = p.drive;
    file->text = (mode & platform::open_mode::kText) != 0;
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
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (!f.text) {
        const ssize_t got = read_full(f.fd.get(), out, count);
        if (got < 0) {
            return err::kReadFault;
        }
        done = static_cast<std::uint16_t>(got);
        return err::kNone;
    }
    std::uint8_t raw[kChunk];
    std::size_t produced = 0;
    while (produced < count) {
        const std::size_t want = std::min<std::size_t>(count - produced, sizeof(raw));
        const ssize_t got = read_full(f.fd.get(), raw, want);
        if (got < 0) {
            return err::kReadFault;
        }
        if (got == 0) {
            break;
        }
        const auto n = static_cast<std::size_t>(got);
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
                    const ssize_t peek = read_some(f.fd.get(), &next, 1);
                    if (peek == 1 && next == '\n') {
                        c = '\n';
                    } else if (peek == 1) {
                        lseek(f.fd.get(), -1, SEEK_CUR);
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
        regs.ax = static_cast<std::uint16_t>(0x0E00 | in[i]);
        dos.raise_interrupt(platform::interrupt::kVideo, regs);
    }
}

// A file opened in text mode gets CR LF for each LF.
std::vector<std::uint8_t> with_carriage_returns(const std::uint8_t* in, std::uint16_t count) {
    std::vector<std::uint8_t> expanded;
    expanded.reserve(count * 2U);
    for (std::uint16_t i = 0; i < count; ++i) {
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
    const std::uint32_t have = s.clusters_of(drive, size_before);
    const std::uint32_t need = s.clusters_of(drive, std::max(size_before, pos + length));
    if (need <= have) {
        return length;
    }
    const std::uint32_t available = s.available_clusters(drive);
    if (need - have <= available) {
        return length;
    }
    const std::uint64_t limit = static_cast<std::uint64_t>(have + available) *
                                s.drives[static_cast<std::size_t>(drive)].geometry.cluster_bytes;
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
    struct stat st {};
    if (fstat(f.fd.get(), &st) != 0) {
        return err::kWriteFault;
    }
    const off_t position = lseek(f.fd.get(), 0, SEEK_CUR);
    if (position < 0) {
        return err::kWriteFault;
    }
    const auto size_before = static_cast<std::uint64_t>(st.st_size);
    const auto pos = static_cast<std::uint64_t>(position);
    const std::uint32_t have = s.clusters_of(f.drive, size_before);
    const std::size_t allowed = bytes_that_fit(s, f.drive, size_before, pos, length);
    const ssize_t put = allowed > 0 ? write_full(f.fd.get(), data, allowed) : 0;
    if (put < 0) {
        return err::kWriteFault;
    }
    const auto written = static_cast<std::size_t>(put);
    f.dirty = true;
    const std::uint64_t size_after = std::max(size_before, pos + written);
    s.add_usage(f.drive, static_cast<std::int64_t>(s.clusters_of(f.drive, size_after)) -
                             static_cast<std::int64_t>(have));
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
    if (f.kind != OpenFile::Kind::Host) {
        position = 0;
        return err::kNone;
    }
    if (const std::uint16_t e = s.check_faults(DosCall::Seek, f.drive, false); e != err::kNone) {
        return e;
    }
    const int whence = origin == platform::seek_origin::kStart     ? SEEK_SET
                       : origin == platform::seek_origin::kCurrent ? SEEK_CUR
                       : origin == platform::seek_origin::kEnd     ? SEEK_END
                                                                   : -1;
    if (whence < 0) {
        return err::kInvalidFunction;
    }
    const off_t at = lseek(f.fd.get(), offset, whence);
    if (at < 0 || at > 0xFFFFFFFF) {
        return err::kInvalidFunction;
    }
    position = static_cast<std::uint32_t>(at);
    return err::kNone;
}

std::uint16_t DosMachine::close(FileHandle handle) {
    State& s = *m_state;
    FileRef* ref = s.slot(handle);
    if (ref == nullptr) {
        return err::kInvalidHandle;
    }
    OpenFile& f = **ref;
    if (f.kind == OpenFile::Kind::Host) {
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
    struct stat st {};
    if (fstat(f.fd.get(), &st) != 0) {
        return err::kWriteFault;
    }
    const std::uint32_t have = s.clusters_of(f.drive, static_cast<std::uint64_t>(st.st_size));
    const std::uint32_t need = s.clusters_of(f.drive, length);
    if (need > have && need - have > s.available_clusters(f.drive)) {
        return err::kWriteFault;
    }
    if (ftruncate(f.fd.get(), static_cast<off_t>(length)) != 0) {
        return err::kAccessDenied;
    }
    f.dirty = true;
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
    struct stat st {};
    if (f.kind != OpenFile::Kind::Host || fstat(f.fd.get(), &st) != 0) {
        return err::kInvalidFunction;
    }
    host::dos_time(st.st_mtime, time, date);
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
    const timespec times[2] = {{0, UTIME_OMIT}, {host::host_time(time, date), 0}};
    if (futimens(f.fd.get(), times) != 0) {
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
    return s.install(*ref, copy);
}

std::uint16_t DosMachine::force_duplicate(FileHandle handle, FileHandle target) {
    State& s = *m_state;
    FileRef* ref = s.slot(handle);
    if (ref == nullptr || target >= kHandleCount) {
        return err::kInvalidHandle;
    }
    if (handle != target) {
        s.process().handles[target] = *ref; // an open target is closed first
    }
    return err::kNone;
}

} // namespace terminal
