/*
 * Wraps the terminal's DOS calls for the archivers: DosFile owns one handle and turns chunked
 * 16-bit transfers into whole reads and writes, and free functions build on it to copy ranges,
 * load files, split paths, replace files and convert time stamps. Results are DOS error codes,
 * with kNone for success. A DosFile must be opened or created before it is read, written or moved,
 * since those calls pass m_handle on without looking at m_open. The path functions all rest on
 * last_separator, and replace_file takes its spare name from temporary_beside.
 */
#include "archivers/dos_io.h"

#include "platform/sjis.h"

#include <algorithm>
#include <cstdio>

namespace terminal::archivers {

namespace err = platform::dos_error;

namespace {

// Below 0x10000, so a chunk's length fits the 16-bit count that read and write cast it to.
constexpr std::size_t kChunk = 0xF000; // DOS moves at most 64 KiB a call

} // namespace

// Whatever was open is closed first, so its handle is not lost when m_handle is overwritten. After
// a failed open m_open stays false and the destructor closes nothing.
std::uint16_t DosFile::open(const std::string& path, std::uint16_t mode) {
    close();
    const std::uint16_t r = m_dos.open(path.c_str(), mode, m_handle);
    m_open = r == err::kNone;
    return r;
}

std::uint16_t DosFile::create(const std::string& path) {
    close();
    const std::uint16_t r = m_dos.create(path.c_str(), platform::attribute::kNormal, 0, m_handle);
    m_open = r == err::kNone;
    return r;
}

std::uint16_t DosFile::close() {
    if (!m_open) {
        return err::kNone;
    }
    const std::uint16_t r = m_dos.close(m_handle);
    if (r != err::kNone) {
        // The second try's result is dropped; the caller gets the first error.
        m_dos.close(m_handle); // a failed close leaves the handle open
    }
    // Cleared even after a failure, so the destructor does not close a handle number that DOS may
    // have given to another file by then.
    m_open = false;
    return r;
}

// Splits the request into chunks: 150000 bytes become reads of 61440, 61440 and 27120. A chunk
// that comes back short ends the loop as the end of the file, with kNone. On an error `done` still
// tells how many bytes the earlier chunks brought.
std::uint16_t DosFile::read(void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        const auto want = static_cast<std::uint16_t>(std::min(kChunk, count - done));
        std::uint16_t got = 0;
        const std::uint16_t r = m_dos.read(m_handle, p + done, want, got);
        if (r != err::kNone) {
            return r;
        }
        done += got;
        if (got < want) {
            break;
        }
    }
    return err::kNone;
}

// An empty span makes no DOS call at all, which matters because DOS takes a write of zero bytes as
// an order to cut the file at its pointer.
std::uint16_t DosFile::write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto want = static_cast<std::uint16_t>(std::min(kChunk, bytes.size() - done));
        std::uint16_t put = 0;
        const std::uint16_t r = m_dos.write(m_handle, bytes.data() + done, want, put);
        if (r != err::kNone) {
            return r;
        }
        if (put < want) {
            return err::kWriteFault; // the disk is full
        }
        done += put;
    }
    return err::kNone;
}

// Seeks to the end to learn the length, then back to where the pointer stood, so a caller in the
// middle of a file can go on from there.
std::uint16_t DosFile::size(std::uint32_t& bytes) {
    std::uint32_t here = 0;
    std::uint16_t r = m_dos.seek(m_handle, 0, platform::seek_origin::kCurrent, here);
    if (r == err::kNone) {
        r = m_dos.seek(m_handle, 0, platform::seek_origin::kEnd, bytes);
    }
    if (r == err::kNone) {
        std::uint32_t back = 0;
        r = m_dos.seek(m_handle, static_cast<std::int32_t>(here), platform::seek_origin::kStart,
                       back);
    }
    return r;
}

std::uint16_t DosFile::rewind() {
    std::uint32_t pos = 0;
    return m_dos.seek(m_handle, 0, platform::seek_origin::kStart, pos);
}

std::uint16_t DosFile::seek(std::uint32_t offset) {
    // DOS takes the offset as CX:DX; ours is signed, so past 2 GiB it is
    // refused rather than turned negative.
    if (offset > 0x7FFFFFFFU) {
        return platform::dos_error::kReadFault;
    }
    std::uint32_t at = 0;
    return m_dos.seek(m_handle, static_cast<std::int32_t>(offset), platform::seek_origin::kStart,
                      at);
}
std::uint16_t DosFile::tell(std::uint32_t& offset) {
    return m_dos.seek(m_handle, 0, platform::seek_origin::kCurrent, offset);
}

std::uint16_t DosFile::truncate(std::uint32_t length) {
    const std::uint16_t r = m_dos.set_length(m_handle, length);
    // The pointer may lie beyond the new end after the cut; moving it there lets the next write
    // continue without a gap.
    return r != err::kNone ? r : seek(length);
}

// Seeks in `from` once and then reads on; `to` is written from wherever its pointer stands. The
// two must be different DosFile objects, as both would move the same pointer otherwise. A count of
// 0 only seeks.
std::uint16_t copy_range(DosFile& from, std::uint32_t offset, std::uint32_t count, DosFile& to) {
    std::uint16_t r = from.seek(offset) == err::kNone ? err::kNone : err::kReadFault;
    // No larger than the range: 100 bytes need a buffer of 100, while 100000 go through 61440 and
    // then 38560.
    std::vector<std::uint8_t> buffer(std::min<std::size_t>(kChunk, count));
    while (r == err::kNone && count > 0) {
        const std::size_t want = std::min<std::size_t>(buffer.size(), count);
        std::size_t got = 0;
        if (from.read(buffer.data(), want, got) != err::kNone || got < want) {
            return err::kReadFault;
        }
        if (r == err::kNone) {
            r = to.write(std::span<const std::uint8_t>(buffer.data(), got));
            count -= static_cast<std::uint32_t>(got);
        }
    }
    return r;
}

std::uint16_t read_whole_file(platform::Dos& dos, const std::string& path,
                              std::vector<std::uint8_t>& out) {
    DosFile file(dos);
    std::uint16_t r = file.open(path, platform::open_mode::kRead);
    if (r != err::kNone) {
        return r;
    }
    std::uint32_t size = 0;
    r = file.size(size);
    if (r != err::kNone) {
        return r;
    }
    out.resize(size);
    std::size_t done = 0;
    r = file.read(out.data(), out.size(), done);
    // Drops the tail that no data reached, so even after an error `out` holds only bytes that were
    // read.
    out.resize(done);
    if (r != err::kNone) {
        return r;
    }
    // Exactly the size it had when it was opened, or it changed while it
    // was read: a read failure, never a short or cut copy.
    std::uint8_t beyond = 0;
    std::size_t more = 0;
    // Fewer bytes than `size` mean the file shrank; one more readable byte means it grew.
    if (done != size || file.read(&beyond, 1, more) != err::kNone || more != 0) {
        return err::kReadFault;
    }
    return err::kNone;
}

// Walks from the start because a byte 0x5C can be told from a trail byte only by what precedes it.
// In C:\DOC\A.TXT the separators are at 1, 2 and 6, and 6 is returned. A lead byte that ends the
// string has no trail byte to skip.
std::size_t last_separator(std::string_view path) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(path[i]);
        if (platform::is_sjis_lead_byte(c) && i + 1 < path.size()) {
            ++i;
        } else if (c == '\\' || c == ':') {
            found = i;
        }
    }
    return found;
}

std::string_view last_element(std::string_view path) {
    const std::size_t at = last_separator(path);
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::string folder_of(std::string_view path) {
    const std::size_t at = last_separator(path);
    if (at == std::string_view::npos) {
        return {};
    }
    return std::string(path.substr(0, at + 1));
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // Nothing is added after an empty folder, a backslash or a drive colon. A folder whose last
    // character is 0x95 0x5C does get one, as last_separator sees no separator in that pair.
    if (!out.empty() && last_separator(out) != out.size() - 1) {
        out += '\\';
    }
    out += name;
    return out;
}

// Any error from DOS counts as no file, not just a missing name.
bool file_exists(platform::Dos& dos, const std::string& path) {
    std::uint8_t attributes = 0;
    return dos.get_attributes(path.c_str(), attributes) == err::kNone;
}

std::string work_temporary_name(unsigned n) {
    char name[16];
    // The remainder keeps the number at four digits and the name within DOS's 8.3 form: 10007
    // gives ^WZV0007.$$$, 12 characters and the final zero.
    std::snprintf(name, sizeof name, "^WZV%04u.$$$", n % kWorkTemporaries);
    return name;
}

// Takes the lowest number that is free, but does not reserve it: until a file of that name is
// created, a second call gives the same one.
std::string temporary_beside(platform::Dos& dos, std::string_view final_path) {
    const std::string folder = folder_of(final_path);
    for (unsigned n = 0; n < kWorkTemporaries; ++n) {
        std::string path = folder + work_temporary_name(n);
        if (!file_exists(dos, path)) {
            return path;
        }
    }
    return {};
}

std::uint16_t replace_file(platform::Dos& dos, const std::string& from, const std::string& to) {
    if (!file_exists(dos, to)) {
        return dos.rename(from.c_str(), to.c_str());
    }
    // The old file steps aside until the new one has its name, and comes
    // back when the rename fails: it is never lost on the way.
    const std::string aside = temporary_beside(dos, to);
    if (aside.empty()) {
        return err::kAccessDenied;
    }
    std::uint16_t r = dos.rename(to.c_str(), aside.c_str());
    if (r != err::kNone) {
        return r;
    }
    r = dos.rename(from.c_str(), to.c_str());
    if (r != err::kNone) {
        dos.rename(aside.c_str(), to.c_str());
        return r;
    }
    // DOS does not delete a read-only file, so the attributes are cleared first. By now `to` is
    // the new file, so the results of this clean-up do not change the answer.
    dos.set_attributes(aside.c_str(), platform::attribute::kNormal);
    dos.remove(aside.c_str());
    return err::kNone;
}

// Unpacks 7 bits of years since 1980, 4 of month and 5 of day, then 5 of hour, 6 of minute and 5
// of two-second steps. Date 0x5921 with time 0x6C20 is 2024-09-01 13:33:00.
std::time_t dos_to_unix(std::uint16_t date, std::uint16_t time) {
    std::tm tm{};
    tm.tm_year = 80 + (date >> 9);
    // A month or day of 0 is raised to 1; mktime would otherwise carry it back into the month or
    // year before.
    tm.tm_mon = std::max(1, (date >> 5) & 0x0F) - 1;
    tm.tm_mday = std::max(1, date & 0x1F);
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    // Leaves it to mktime to find out whether summer time held at that local time.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void unix_to_dos(std::time_t t, std::uint16_t& date, std::uint16_t& time) {
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
        date = (0 << 9) | (1 << 5) | 1; // 1980-01-01, the earliest DOS date
        time = 0;
        return;
    }
    // Seven bits hold at most 127, the year 2107; a larger value would spill out of the 16-bit
    // date.
    const int year = std::min(tm.tm_year - 80, 127);
    date = static_cast<std::uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // Odd seconds are rounded down: 59 is stored as 29 and reads back as 58.
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

} // namespace terminal::archivers
