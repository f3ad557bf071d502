#pragma once
// libarchive reading an LZH or ZIP archive through a DOS file handle, with
// CP932 as the header charset and member names handed over in UTF-8.

#include "programs/charset.h"
#include "programs/dos_io.h"

#include <archive.h>
#include <archive_entry.h>
#include <ctime>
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

private:
    static la_ssize_t read_callback(struct archive* a, void* context, const void** buffer);

    Utf8Locale m_locale;
    DosFile& m_file;
    struct archive* m_archive = nullptr;
    std::vector<std::uint8_t> m_buffer;
};

} // namespace terminal::archivers
