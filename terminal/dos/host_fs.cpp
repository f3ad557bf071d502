/*
 * Works on the entries of one host folder through its open descriptor: lists them, keeps their DOS
 * attribute bits and converts file times to and from DOS packed form. The bits live in a one-byte
 * extended attribute, or in a side file inside the folder where the filesystem takes no such
 * attributes. Reading and storing try the attribute first and turn to the side file when told to
 * or when the attribute is unsupported. Side file records are keyed by name, so a rename or delete
 * has to be matched by moving or dropping the record.
 */
#include "dos/private/host_fs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace terminal::host {

namespace {

constexpr const char* kAttributeName = "user.zorvelt.dos";
// Hidden, system and archive. Read-only (0x01) and the folder bit (0x10) are masked out on both
// reading and storing: 0x27 is kept as 0x26.
constexpr std::uint8_t kKeptBits = 0x02 | 0x04 | 0x20;

// The xattr calls used here take a path, not a folder descriptor; this one stays tied to the open
// folder, so `dir_fd` must remain open while it is used.
std::string proc_path(int dir_fd, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(dir_fd) + "/" + name;
}

// The attribute of an entry named relative to its folder. Kernels from
// 6.13 take the folder's descriptor itself (getxattrat); older ones are
// asked through the descriptor's /proc path, which costs a longer walk.
// Answers as lgetxattr does.
#if defined(SYS_getxattrat)
#define ZV_GETXATTRAT SYS_getxattrat
#elif (defined(__x86_64__) && !defined(__ILP32__)) || defined(__aarch64__) || defined(__i386__) || \
    defined(__arm__) || defined(__riscv)
#define ZV_GETXATTRAT 464 // older headers lack it; these architectures share the number
#endif

ssize_t get_attribute_at(int dir_fd, const std::string& name, std::uint8_t& byte) {
#ifdef ZV_GETXATTRAT
    struct XattrArgs {
        std::uint64_t value;
        std::uint32_t size;
        std::uint32_t flags;
    };
    // Shared by all calls, so the failing call is not repeated for each file. Relaxed order is
    // enough: the flag guards no other data, and a stale read costs one more failed call.
    static std::atomic<bool> missing{false};
    if (!missing.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<std::uintptr_t>(&byte), 1, 0};
        const long got = ::syscall(ZV_GETXATTRAT, dir_fd, name.c_str(), AT_SYMLINK_NOFOLLOW,
                                   kAttributeName, &args, sizeof args);
        // ENODATA (no attribute) and ERANGE (a value longer than one byte) are answers about the
        // file itself, so they go back with errno untouched for the caller to test.
        if (got >= 0 || errno == ENODATA || errno == ERANGE) {
            return static_cast<ssize_t>(got);
        }
        // Any other answer may come from a filter in front of the kernel
        // rather than from the file: the older way says.
        if (errno == ENOSYS) {
            missing.store(true, std::memory_order_relaxed);
        }
    }
#endif
    return lgetxattr(proc_path(dir_fd, name).c_str(), kAttributeName, &byte, 1);
}

// Calls `visit` with each entry of the folder from its start. The entries
// are read at the descriptor's own position (which a copy of it would
// share anyway), with no directory stream to set up and take down: that
// took three more calls and a 32 KiB allocation for every folder listed.
template <typename Visit>
void for_each_dirent(int dir_fd, Visit visit) {
    // An earlier listing leaves the shared position at the end; without the rewind a second one
    // would find nothing.
    if (::lseek(dir_fd, 0, SEEK_SET) != 0) {
        return;
    }
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got = ::getdents64(dir_fd, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            // The entry points into the buffer that the next read overwrites, so a visitor must
            // copy what it keeps.
            visit(*entry);
        }
    }
}

// The side file: one "name<TAB>bits" line per entry with bits set.
std::map<std::string, std::uint8_t> read_side(int dir_fd) {
    std::map<std::string, std::uint8_t> records;
    // O_NONBLOCK keeps the open from hanging on a FIFO of this name; the regular file test below
    // then turns it away.
    Fd fd(openat(dir_fd, kSideFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return records;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 1 << 20) {
        return records;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    const ssize_t got = ::read(fd.get(), text.data(), text.size());
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos) {
            eol = text.size();
        }
        const std::string line = text.substr(at, eol - at);
        // The last tab splits the line, so a name may hold tabs itself. "A.TXT<TAB>22" gives 0x22
        // for A.TXT.
        const std::size_t tab = line.rfind('\t');
        if (tab != std::string::npos && tab + 1 < line.size()) {
            const unsigned long bits = std::strtoul(line.c_str() + tab + 1, nullptr, 16);
            records[line.substr(0, tab)] = static_cast<std::uint8_t>(bits & kKeptBits);
        }
        at = eol + 1;
    }
    return records;
}

bool write_side(int dir_fd, const std::map<std::string, std::uint8_t>& records) {
    // A folder whose entries have no bits set carries no side file at all.
    if (records.empty()) {
        unlinkat(dir_fd, kSideFile, 0);
        return true;
    }
    std::string text;
    for (const auto& [name, bits] : records) {
        char hex[8];
        std::snprintf(hex, sizeof(hex), "%02X", bits);
        text += name + "\t" + hex + "\n";
    }
    Fd fd(openat(dir_fd, kSideFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return false;
    }
    return ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Errors that mean attributes cannot be kept here, as against a failure of this one file; they
// send the callers to the side file.
bool no_xattr(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

} // namespace

void Fd::reset(int fd) {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

// Links and special files are left out, as is an entry that vanishes before its stat. Sorting by
// name bytes makes the order independent of the filesystem.
std::vector<Entry> list(int dir_fd) {
    std::vector<Entry> entries;
    for_each_dirent(dir_fd, [&](const dirent64& d) {
        const std::string name = d.d_name;
        if (name == "." || name == "..") {
            return;
        }
        Entry e{name, {}};
        if (!stat_entry(dir_fd, name, e.st)) {
            return;
        }
        if (S_ISREG(e.st.st_mode) || S_ISDIR(e.st.st_mode)) {
            entries.push_back(std::move(e));
        }
    });
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// Cheaper than `list`: no stat and no sorting. A filesystem that reports no entry types lets links
// and special files through, so the kind still has to be checked.
std::vector<std::string> list_names(int dir_fd) {
    std::vector<std::string> names;
    for_each_dirent(dir_fd, [&](const dirent64& d) {
        if (d.d_type == DT_LNK || d.d_name[0] == '.') {
            return; // links are never followed; dot names are no DOS names
        }
        names.emplace_back(d.d_name);
    });
    return names;
}

Fd open_dir(int dir_fd, const std::string& name) {
    return Fd(openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool stat_entry(int dir_fd, const std::string& name, struct stat& st) {
    return fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// `kept` is set true only when the attribute settled the answer, by its value or by its certain
// absence (ENODATA). It stays false for bits from the side file and for other errors, which read
// as 0.
std::uint8_t stored_bits(int dir_fd, const std::string& name, bool fallback, bool* kept) {
    if (kept != nullptr) {
        *kept = false;
    }
    if (!fallback) {
        std::uint8_t bits = 0;
        const ssize_t got = get_attribute_at(dir_fd, name, bits);
        if (got == 1) {
            if (kept != nullptr) {
                *kept = true;
            }
            return static_cast<std::uint8_t>(bits & kKeptBits);
        }
        if (got < 0 && !no_xattr(errno)) {
            if (kept != nullptr) {
                *kept = errno == ENODATA;
            }
            return 0; // no attribute: nothing set
        }
    }
    const auto records = read_side(dir_fd);
    const auto it = records.find(name);
    return it == records.end() ? 0 : it->second;
}

bool store_bits(int dir_fd, const std::string& name, std::uint8_t bits, bool fallback) {
    bits = static_cast<std::uint8_t>(bits & kKeptBits);
    const std::string path = proc_path(dir_fd, name);
    if (!fallback) {
        const int rc = bits == 0 ? lremovexattr(path.c_str(), kAttributeName)
                                 : lsetxattr(path.c_str(), kAttributeName, &bits, 1, 0);
        // Zero bits are stored as no attribute, so removing one that was never there counts as
        // success.
        if (rc == 0 || (bits == 0 && errno == ENODATA)) {
            return true;
        }
        if (!no_xattr(errno)) {
            return false;
        }
    }
    auto records = read_side(dir_fd);
    if (bits == 0) {
        if (records.erase(name) == 0) {
            return true;
        }
    } else {
        records[name] = bits;
    }
    return write_side(dir_fd, records);
}

// The old record is written out before the new one is stored, because `store_bits` reads the side
// file again: within a single folder it must already find the old name gone.
void move_bits(int from_dir, const std::string& from, int to_dir, const std::string& to,
               bool fallback) {
    // Extended attributes travel with the file; only the side file needs care.
    auto records = read_side(from_dir);
    const auto it = records.find(from);
    if (it == records.end()) {
        return;
    }
    const std::uint8_t bits = it->second;
    records.erase(it);
    write_side(from_dir, records);
    store_bits(to_dir, to, bits, true);
    (void)fallback;
}

// A record left behind would give its bits to the next file made under the same name.
void drop_bits(int dir_fd, const std::string& name, bool /*fallback*/) {
    auto records = read_side(dir_fd);
    if (records.erase(name) != 0) {
        write_side(dir_fd, records);
    }
}

// Local time, in two-second steps. 2024-05-17 13:45:31 packs to time 0x6DAF (13, 45, 15) and date
// 0x58B1 (44, 5, 17). Earlier than 1980 becomes 1980-01-01 at midnight; the year field stops at
// 127, which is 2107.
void dos_time(std::time_t t, std::uint16_t& time, std::uint16_t& date) {
    std::tm tm{};
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) {
        time = 0;
        date = static_cast<std::uint16_t>((1 << 5) | 1); // 1980-01-01
        return;
    }
    const int year = std::min(tm.tm_year - 80, 127);
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    date = static_cast<std::uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// Reverses `dos_time` except for an odd second: 31 comes back as 30. The -1 lets mktime work out
// daylight saving. Fields out of range are carried over, so a zero date lands on 1979-11-30.
std::time_t host_time(std::uint16_t time, std::uint16_t date) {
    std::tm tm{};
    tm.tm_year = ((date >> 9) & 0x7F) + 80;
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = (time >> 11) & 0x1F;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

} // namespace terminal::host
