/*
 * Builds the binary input files of the tool as strings: each starts as NUL bytes, and the two put
 * helpers overwrite fields in place without changing the length or checking the offset.
 */
#include "store_files.h"

#include <algorithm>

namespace shell_test {

namespace {

void put_u16(std::string& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

// Longer text is cut to `size`, leaving no NUL; shorter text keeps the NULs behind it.
void put_text(std::string& out, std::size_t at, std::size_t size, const std::string& text) {
    std::copy_n(text.begin(), std::min(size, text.size()), out.begin() + static_cast<long>(at));
}

} // namespace

std::string LinkageFile::bytes() const {
    std::string out(425, '\0');
    // file_count is written as given, not derived from entries, so a test can make them disagree.
    put_u16(out, 18, file_count);
    put_u16(out, 22, operation);
    put_text(out, 88, 64, return_app);
    put_text(out, 152, 247, source_folder);
    put_text(out, 399, 13, document_file);
    for (const std::string& entry : entries) {
        std::string slot(13, '\0');
        put_text(slot, 0, 13, entry);
        out += slot;
    }
    return out;
}

std::string dirinfo(const std::vector<Document>& documents) {
    std::string out = "AFCH";
    const auto count = static_cast<std::uint32_t>(documents.size());
    // Low byte first: 300 documents give 2C 01 00 00.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
    }
    for (const Document& d : documents) {
        std::string record(75, '\0');
        put_text(record, 0, 13, d.name);
        put_text(record, 13, 31, d.title);
        out += record;
    }
    return out;
}

} // namespace shell_test
