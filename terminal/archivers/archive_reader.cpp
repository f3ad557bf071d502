/*
 * Delivers archive members one at a time, ZIP through libarchive and LZH through LzhSource.
 * ZipSource::open first gathers the central directory; next() then matches each streamed header to
 * it by position, and read_block() gives that member's data in order. When the stream ends,
 * directory entries that were not met are still returned, as failed members. Call open once, then
 * next for each member, and read_block only for the member next has just returned.
 */
#include "archivers/private/archive_reader.h"

#include "archivers/lzh_source.h"
#include "archivers/private/archive_calls.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace terminal::archivers {

ArchiveReader::ArchiveReader(DosFile& file) : m_file(file), m_buffer(0xF000) {
    if (!archive_library_ready(m_unavailable)) {
        // The reason stays in m_unavailable, which error() reports ahead of anything else.
        return;
    }
    m_archive = archive_calls().read_new();
    if (m_archive != nullptr) {
        archive_calls().read_support_format_zip(m_archive);
        archive_calls().read_set_options(m_archive, "zip:hdrcharset=CP932");
    }
}

ArchiveReader::~ArchiveReader() {
    if (m_archive != nullptr) {
        archive_calls().read_free(m_archive);
    }
}

la_ssize_t ArchiveReader::read_callback(struct archive* a, void* context, const void** buffer) {
    auto* self = static_cast<ArchiveReader*>(context);
    std::size_t done = 0;
    // libarchive takes a count of 0 as the end of the data and a negative one as failure, so a
    // successful read with done at 0 ends the stream. The one buffer is refilled on each call.
    if (self->m_file.read(self->m_buffer.data(), self->m_buffer.size(), done) != 0) {
        archive_calls().set_error(a, EIO, "read error");
        return -1;
    }
    *buffer = self->m_buffer.data();
    return static_cast<la_ssize_t>(done);
}

int ArchiveReader::open() {
    if (m_archive == nullptr) {
        return ARCHIVE_FATAL;
    }
    // The object's own address becomes the callback context, so the reader must stay in place
    // while the archive is in use.
    return archive_calls().read_open2(m_archive, this, nullptr, &ArchiveReader::read_callback,
                                      nullptr, nullptr);
}

// Tries the causes in the order they can arise: no library, no handle, then libarchive's own text,
// with a fixed one if it has none.
std::string ArchiveReader::error() const {
    if (!m_unavailable.empty()) {
        return m_unavailable;
    }
    if (m_archive == nullptr) {
        return "not enough memory";
    }
    const char* e = archive_calls().error_string(m_archive);
    return e != nullptr ? e : "damaged archive";
}

ZipSource::ZipSource(DosFile& file) : m_file(file), m_reader(file) {}

bool ZipSource::open(std::string& why) {
    // libarchive reads a stream and hides both the raw names and the host
    // that wrote them, so the central directory is read here first.
    m_names = read_zip_names(m_file, &m_shared);
    if (!m_reader.active() || m_reader.open() != ARCHIVE_OK) {
        why = m_reader.error();
        return false;
    }
    return true;
}

bool ZipSource::next_unread(SourceMember& member) {
    // The list is built on the first call only; each call then hands out one member.
    if (!m_members_ended) {
        m_members_ended = true;
        const auto unread = [this](const ZipName& name, const char* why) {
            SourceMember m;
            m.path = zip_member_name(name, m.name_changed);
            m.failed = why;
            m_unread.push_back(std::move(m));
        };
        for (const auto& [offset, name] : m_names) {
            bool changed = false;
            // An entry counts as read if a header was met at its offset, or if a header at an
            // unlisted position had the same path. Without the second test such a member would be
            // returned twice.
            if (m_read_offsets.count(offset) == 0 &&
                m_unlisted_paths.count(zip_member_name(name, changed)) == 0) {
                unread(name, "no member is where its central directory entry points");
            }
        }
        for (const ZipName& name : m_shared) {
            unread(name, "its central directory entry points at another member");
        }
        // Members are taken from the back, so reversing keeps their order: A, B, C is stored as C,
        // B, A and A comes out first.
        std::reverse(m_unread.begin(), m_unread.end());
    }
    if (m_unread.empty()) {
        return false;
    }
    member = std::move(m_unread.back());
    m_unread.pop_back();
    return true;
}

NextStatus ZipSource::next(SourceMember& member, std::string& why) {
    member = SourceMember{};
    if (m_members_ended) {
        return next_unread(member) ? NextStatus::Member : NextStatus::End;
    }
    struct archive_entry* entry = nullptr;
    const int r = archive_calls().read_next_header(m_reader.get(), &entry);
    if (r == ARCHIVE_EOF) {
        // Every entry of the central directory is a member: one that was
        // not among those read fails, by its name.
        return next_unread(member) ? NextStatus::Member : NextStatus::End;
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        why = m_reader.error();
        return NextStatus::Failed;
    }
    m_offset = 0;
    const char* raw = archive_calls().entry_pathname(entry);
    const std::string utf8 = raw != nullptr ? raw : "";
    const auto position =
        static_cast<std::uint64_t>(archive_calls().read_header_position(m_reader.get()));
    const auto known = m_names.find(position);
    // Recorded for every header read, refused members included, so that next_unread does not
    // report the entry again.
    m_read_offsets.insert(position);
    if (known != m_names.end()) {
        member.path = zip_member_name(known->second, member.name_changed);
        member.method = zip_method_name(known->second.method);
        // A packed size of 0xFFFFFFFF is taken as not known. The number is still copied to packed,
        // so packed_known has to be tested first.
        member.packed_known = known->second.packed != 0xFFFFFFFFU;
        member.packed = known->second.packed;
        member.crc = known->second.crc;
    } else if (const std::optional<std::string> sjis = utf8_to_cp932(utf8)) {
        member.path = *sjis;
    } else {
        member.path = platform::to_sjis(
            std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
        member.name_changed = true; // characters the code page lacks became "?"
    }
    if (known == m_names.end()) {
        m_unlisted_paths.insert(member.path);
    }
    const auto type = archive_calls().entry_filetype(entry);
    // Streamed, the local header alone does not say a member is a link: the
    // central directory does.
    if (type == AE_IFLNK || archive_calls().entry_hardlink(entry) != nullptr ||
        (known != m_names.end() && is_zip_link(known->second))) {
        member.kind = MemberKind::Link;
        member.refused = "link";
    } else if (type == AE_IFDIR) {
        member.kind = MemberKind::Directory;
    } else if (type != AE_IFREG) {
        member.kind = MemberKind::Other;
        member.refused = "not a file";
    }
    member.mtime = archive_calls().entry_mtime(entry);
    // An unset or negative size becomes 0 with size_known false, so a size of 0 alone does not
    // mean an empty member.
    member.size_known =
        archive_calls().entry_size_is_set(entry) != 0 && archive_calls().entry_size(entry) >= 0;
    member.size =
        member.size_known ? static_cast<std::uint64_t>(archive_calls().entry_size(entry)) : 0;
    // A warning means the header was read but not all of it is trustworthy,
    // unless it is only libarchive failing to convert a name read here.
    const bool name_warning = m_reader.error().find("converted") != std::string::npos;
    // A conversion warning is ignored only when the name came from the central directory; an
    // unlisted member is refused for it. An earlier reason such as "link" is kept.
    if (r == ARCHIVE_WARN && member.refused.empty() && !(known != m_names.end() && name_warning)) {
        member.refused = m_reader.error();
    }
    return NextStatus::Member;
}

BlockStatus ZipSource::read_block(std::span<const std::uint8_t>& block, std::string& why) {
    const void* data = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_calls().read_data_block(m_reader.get(), &data, &size, &offset);
    if (r == ARCHIVE_EOF) {
        return BlockStatus::End;
    }
    if (r != ARCHIVE_OK) { // a warning here is a CRC or data error
        why = m_reader.error();
        return BlockStatus::Failed;
    }
    // Blocks must follow one another without gaps: after 100 bytes at offset 0 the next must start
    // at 100. next() sets m_offset back to 0 for each member.
    if (static_cast<std::uint64_t>(offset) != m_offset) {
        why = "unexpected data layout"; // sparse members do not come from DOS archivers
        return BlockStatus::Failed;
    }
    m_offset += size;
    // The span points into libarchive's memory, so its bytes must be used before the next read on
    // the archive.
    block = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size);
    return BlockStatus::Data;
}

std::unique_ptr<MemberSource> open_archive(ArchiveFormat format, DosFile& file,
                                           const std::string& archive_path, Console& out) {
    if (file.open(archive_path, platform::open_mode::kRead) != platform::dos_error::kNone) {
        out.line("Cannot open " + archive_path);
        return nullptr;
    }
    std::string why;
    std::unique_ptr<MemberSource> source = open_member_source(format, file, why);
    if (!source) {
        // The null source is still returned after the message, so the caller tests the pointer and
        // need not print the reason.
        out.line(archive_path + ": " + why);
    }
    return source;
}

std::unique_ptr<MemberSource> open_member_source(ArchiveFormat format, DosFile& file,
                                                 std::string& why) {
    if (format == ArchiveFormat::Lzh) {
        // No open step follows for LZH, so this branch leaves why untouched.
        return std::make_unique<LzhSource>(file);
    }
    // Opening hands libarchive the address of the reader inside, so the object is already on the
    // heap and only its pointer moves on return.
    auto zip = std::make_unique<ZipSource>(file);
    if (!zip->open(why)) {
        return nullptr;
    }
    return zip;
}

} // namespace terminal::archivers
