#pragma once
// libarchive reading an LZH or ZIP archive through a DOS file handle, with
// CP932 as the header charset and member names handed over in UTF-8.

#include "programs/private/charset.h"
#include "programs/private/dos_io.h"

#include <archive.h>
#include <archive_entry.h>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace terminal::archivers {

enum class ArchiveFormat { Lzh, Zip };

class ArchiveReader {
public:
    ArchiveReader(DosFile& file, ArchiveFormat format);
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
    // The member's name in UTF-8, or nothing when it has no Shift-JIS form;
    // `raw` is the name's bytes as the archive holds them (Shift-JIS).
    std::optional<std::string> member_name(struct archive_entry* entry, std::string& raw) const;

private:
    static la_ssize_t read_callback(struct archive* a, void* context, const void** buffer);
    static la_int64_t seek_callback(struct archive* a, void* context, la_int64_t offset,
                                    int whence);

    Utf8Locale m_locale;
    DosFile& m_file;
    ArchiveFormat m_format;
    struct archive* m_archive = nullptr;
    std::vector<std::uint8_t> m_buffer;
};

// The regular members of an existing archive, read whole (to carry them into
// the archive that replaces it).
struct StoredMember {
    std::string name; // Shift-JIS bytes
    std::time_t mtime = 0;
    std::vector<std::uint8_t> data;
};
bool read_members(platform::Dos& dos, const std::string& path, ArchiveFormat format,
                  std::vector<StoredMember>& out, std::string& error);

} // namespace terminal::archivers
