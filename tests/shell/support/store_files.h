#pragma once
// Byte images of the files the tool reads, written out field by field at
// their documented offsets: the linkage file and a folder's DIRINFO.SYS.

#include <cstdint>
#include <string>
#include <vector>

namespace shell_test {

struct LinkageFile {
    std::uint16_t file_count = 0;
    std::uint16_t operation = 1;
    std::string return_app;
    std::string source_folder = "D:\\DATA\\MAIL";
    std::string document_file = "X.TXT";
    std::vector<std::string> entries; // 13 bytes each, cut or NUL-padded

    // The 425-byte header (fields copied raw, without adding a NUL) and the
    // entries.
    std::string bytes() const;
};

struct Document {
    std::string name;
    std::string title; // Shift-JIS, at most 31 bytes
};

// "AFCH", the count and one 75-byte record per document.
std::string dirinfo(const std::vector<Document>& documents);

} // namespace shell_test
