/*
 * Feeds a DOS file to libarchive through callbacks and turns the member names it reports into
 * UTF-8 and Shift-JIS. The constructor picks the format, open must follow before any header is
 * read, and the DosFile passed in has to outlive the reader. read_members runs the whole path for
 * one archive: it opens it, walks the headers, converts each name and collects the data in memory.
 * It gives up at the first problem, since its result is meant to replace the archive.
 */
#include "programs/private/archive_reader.h"

#include "platform/sjis.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace terminal::archivers {

ArchiveReader::ArchiveReader(DosFile& file, ArchiveFormat format)
    : m_file(file), m_format(format), m_archive(archive_read_new()), m_buffer(0xF000) {
    if (format == ArchiveFormat::Lzh) {
        // Names come through byte for byte and are converted here: one name
        // without a Shift-JIS form stops the library's reading.
        archive_read_support_format_lha(m_archive);
        archive_read_set_options(m_archive, "lha:hdrcharset=ISO-8859-1");
    } else {
        archive_read_support_format_zip(m_archive);
        archive_read_set_options(m_archive, "zip:hdrcharset=CP932");
    }
}

ArchiveReader::~ArchiveReader() {
    archive_read_free(m_archive);
}

// A result of 0 bytes tells the library that the file has ended. The block stays in m_buffer,
// which the next call overwrites.
la_ssize_t ArchiveReader::read_callback(struct archive* a, void* context, const void** buffer) {
    auto* self = static_cast<ArchiveReader*>(context);
    std::size_t done = 0;
    if (self->m_file.read(self->m_buffer.data(), self->m_buffer.size(), done) != 0) {
        archive_set_error(a, EIO, "read error");
        return -1;
    }
    *buffer = self->m_buffer.data();
    return static_cast<la_ssize_t>(done);
}

la_int64_t ArchiveReader::seek_callback(struct archive* /*a*/, void* context, la_int64_t offset,
                                        int whence) {
    auto* self = static_cast<ArchiveReader*>(context);
    const std::uint8_t origin = whence == SEEK_SET   ? platform::seek_origin::kStart
                                : whence == SEEK_CUR ? platform::seek_origin::kCurrent
                                                     : platform::seek_origin::kEnd;
    std::uint32_t position = 0;
    // The DOS seek takes a signed 32-bit offset. A larger one is refused here, because the cast
    // would turn it into a different position.
    if (offset < INT32_MIN || offset > INT32_MAX ||
        self->m_file.dos().seek(self->m_file.handle(), static_cast<std::int32_t>(offset), origin,
                                position) != 0) {
        return ARCHIVE_FATAL;
    }
    return position;
}

int ArchiveReader::open() {
    if (m_format == ArchiveFormat::Zip) {
        // Seekable, the reader takes the members from the central directory,
        // which alone says which of them are links.
        archive_read_set_seek_callback(m_archive, &ArchiveReader::seek_callback);
    }
    // No open, skip or close callback is given: the DosFile is already open and stays in the
    // caller's hands.
    return archive_read_open2(m_archive, this, nullptr, &ArchiveReader::read_callback, nullptr,
                              nullptr);
}

// For ZIP the library has already decoded the name, and `raw` becomes "?" if it has no CP932 form.
// For LZH the header bytes are rebuilt first and then decoded as CP932, so the result may be
// empty. A missing name is treated as "".
std::optional<std::string> ArchiveReader::member_name(struct archive_entry* entry,
                                                      std::string& raw) const {
    const char* name = archive_entry_pathname(entry);
    const std::string_view utf8 = name != nullptr ? name : "";
    if (m_format == ArchiveFormat::Zip) {
        raw = utf8_to_cp932(utf8).value_or("?");
        return std::string(utf8);
    }
    // Each character is one byte of the header (Latin-1 as UTF-8).
    raw.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(utf8[i]);
        // Undoes the two-byte UTF-8 form of 0x80 to 0xFF: C2 83 gives (2 << 6) | 3 = 0x83, and C3
        // A0 gives 0xC0 | 0x20 = 0xE0.
        if (c >= 0xC0 && i + 1 < utf8.size()) {
            raw += static_cast<char>(((c & 0x03) << 6) |
                                     (static_cast<std::uint8_t>(utf8[++i]) & 0x3F));
        } else {
            raw += static_cast<char>(c);
        }
    }
    // The library reads a '\\' as a separator even as a second byte; a '/'
    // right after a first byte was such a second byte.
    for (std::size_t i = 0; i + 1 < raw.size(); ++i) {
        // A character stored as 95 5C arrives as 95 2F and is put back to 95 5C. The second byte
        // is then skipped, as it may itself lie in the range of first bytes.
        if (platform::is_sjis_lead_byte(static_cast<std::uint8_t>(raw[i]))) {
            if (raw[i + 1] == '/') {
                raw[i + 1] = '\\';
            }
            ++i;
        }
    }
    return cp932_to_utf8(raw);
}

std::string ArchiveReader::error() const {
    const char* e = archive_error_string(m_archive);
    return e != nullptr ? e : "damaged archive";
}

// Appends to `out`; after a false result it may hold the members read before the error, so callers
// must not use it.
bool read_members(platform::Dos& dos, const std::string& path, ArchiveFormat format,
                  std::vector<StoredMember>& out, std::string& error) {
    DosFile file(dos);
    if (file.open(path, platform::open_mode::kRead) != 0) {
        error = "cannot open the archive";
        return false;
    }
    ArchiveReader reader(file, format);
    if (reader.open() != ARCHIVE_OK) {
        error = reader.error();
        return false;
    }
    struct archive_entry* entry = nullptr;
    int r = ARCHIVE_OK;
    // A header read with a warning also ends the loop and is then reported as an error, because
    // only ARCHIVE_EOF counts as a complete reading.
    while ((r = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        if (archive_entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        std::string raw;
        const std::optional<std::string> name = reader.member_name(entry, raw);
        const std::optional<std::string> sjis = name ? utf8_to_cp932(*name) : std::nullopt;
        if (!sjis) {
            error = "a member name cannot be read";
            return false;
        }
        StoredMember m;
        m.name = *sjis;
        m.mtime = archive_entry_mtime(entry);
        std::uint8_t buffer[16384];
        la_ssize_t n = 0;
        // Negative results include warnings such as a checksum mismatch, so a damaged member is
        // never carried over.
        while ((n = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
            m.data.insert(m.data.end(), buffer, buffer + n);
        }
        if (n < 0) {
            error = reader.error();
            return false;
        }
        out.push_back(std::move(m));
    }
    if (r != ARCHIVE_EOF) {
        error = reader.error();
        return false;
    }
    return true;
}

} // namespace terminal::archivers
