/*
 * Builds the linkage file's bytes in memory. encode_linkage allocates the full length as NULs and
 * then writes the header fields and file entries at fixed offsets, so whatever is not written
 * stays zero.
 */
#include "linkage_file.h"

#include "common/little_endian.h"

#include <algorithm>

namespace app {

namespace {

void put_u16(std::string& bytes, std::size_t offset, std::uint16_t value) {
    terminal::bytes::write_le16(reinterpret_cast<std::uint8_t*>(bytes.data() + offset), value);
}

// Copies at most size - 1 bytes; the rest of the field stays NUL.
void put_text(std::string& bytes, std::size_t offset, std::size_t size, const std::string& text) {
    // One byte is kept for the NUL: a 13-byte entry holds the 12 bytes of "REPORT12.UST" exactly.
    // Replacing n bytes by n bytes keeps the length, so later offsets stay right.
    const std::size_t n = std::min(text.size(), size - 1);
    bytes.replace(offset, n, text, 0, n);
}

} // namespace

std::string encode_linkage(const LinkageRequest& request) {
    namespace f = linkage_field;
    std::string bytes(kLinkageHeaderBytes + kLinkageEntryBytes * request.files.size(), '\0');
    put_u16(bytes, f::kFileCount, static_cast<std::uint16_t>(request.files.size()));
    put_u16(bytes, f::kOperation, static_cast<std::uint16_t>(request.operation));
    put_text(bytes, f::kReturnApp, f::kReturnAppBytes, request.return_app);
    put_text(bytes, f::kSourceFolder, f::kSourceFolderBytes, request.source_folder);
    if (!request.files.empty()) {
        put_text(bytes, f::kDocumentFile, f::kDocumentFileBytes, request.files.front());
    }
    for (std::size_t i = 0; i < request.files.size(); ++i) {
        put_text(bytes, kLinkageHeaderBytes + kLinkageEntryBytes * i, kLinkageEntryBytes,
                 request.files[i]);
    }
    return bytes;
}

} // namespace app
