#pragma once
// Reading archives through a DOS file handle: ZIP through libarchive (CP932
// as the header charset, names in UTF-8 under a UTF-8 locale), LZH through
// LzhSource.

#include "archivers/console.h"
#include "archivers/dos_io.h"
#include "archivers/member_source.h"
#include "archivers/private/charset.h"
#include "archivers/private/zip_names.h"

#include <archive.h>
#include <archive_entry.h>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace terminal::archivers {

// The members of the archive open in `file`, read as `format`; null (with
// `why`) when a ZIP archive cannot be opened.
std::unique_ptr<MemberSource> open_member_source(ArchiveFormat format, DosFile& file,
                                                 std::string& why);

// `file` opened on `archive_path` and its members read as `format`; null,
// with the reason said on `out`, when either cannot be.
std::unique_ptr<MemberSource> open_archive(ArchiveFormat format, DosFile& file,
                                           const std::string& archive_path, Console& out);

class ArchiveReader {
public:
    // Without the archive library (see archive_calls.h) the reader opens
    // nothing and error() says why.
    explicit ArchiveReader(DosFile& file);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // ARCHIVE_OK when the archive could be opened.
    int open();
    bool active() const { return m_locale.active(); }
    struct archive* get() {
        return m_archive;
    }
    std::string error() const;

private:
    static la_ssize_t read_callback(struct archive* a, void* context, const void** buffer);

    Utf8Locale m_locale;
    DosFile& m_file;
    struct archive* m_archive = nullptr;
    std::string m_unavailable; // why the archive library cannot be used
    std::vector<std::uint8_t> m_buffer;
};

// The members of a ZIP archive as libarchive reads them, with their names
// as Shift-JIS bytes (see zip_names.h for which names are UTF-8).
class ZipSource : public MemberSource {
public:
    explicit ZipSource(DosFile& file);
    // False (with `why`) when the archive cannot be opened.
    bool open(std::string& why);
    NextStatus next(SourceMember& member, std::string& why) override;
    BlockStatus read_block(std::span<const std::uint8_t>& block, std::string& why) override;

private:
    DosFile& m_file;
    ArchiveReader m_reader;
    // The central directory's entries that no member read matched: each
    // becomes a failed member once the members are read.
    bool next_unread(SourceMember& member);

    std::map<std::uint64_t, ZipName> m_names; // by local header offset
    std::vector<ZipName> m_shared;            // entries giving another one's offset
    std::set<std::uint64_t> m_read_offsets;   // offsets of the members read
    std::set<std::string> m_unlisted_paths;   // members read that no entry gave the offset of
    std::vector<SourceMember> m_unread;       // filled at the end of the members
    bool m_members_ended = false;
    std::uint64_t m_offset = 0; // bytes of the current member handed out
};

} // namespace terminal::archivers
