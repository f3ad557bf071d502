#include "programs/archive_reader.h"

#include <cerrno>

namespace terminal::archivers {

ArchiveReader::ArchiveReader(DosFile& file, ArchiveFormat format)
    : m_file(file), m_archive(archive_read_new()), m_buffer(0xF000) {
    if (format == ArchiveFormat::Lzh) {
        archive_read_support_format_lha(m_archive);
        archive_read_set_options(m_archive, "lha:hdrcharset=CP932");
    } else {
        archive_read_support_format_zip(m_archive);
        archive_read_set_options(m_archive, "zip:hdrcharset=CP932");
    }
}

ArchiveReader::~ArchiveReader() {
    archive_read_free(m_archive);
}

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

int ArchiveReader::open() {
    return archive_read_open2(m_archive, this, nullptr, &ArchiveReader::read_callback, nullptr,
                              nullptr);
}

std::string ArchiveReader::error() const {
    const char* e = archive_error_string(m_archive);
    return e != nullptr ? e : "damaged archive";
}

} // namespace terminal::archivers
