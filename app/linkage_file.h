#pragma once
// The linkage file the e-mail application writes when it starts the tool
// for a job: a 425-byte header (operation, program to return to, source
// folder, selected document) and one 13-byte entry per selected file.
// Integers little-endian; texts Shift-JIS, NUL-terminated in their field.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

inline constexpr std::size_t kLinkageHeaderBytes = 425;
inline constexpr std::size_t kLinkageEntryBytes = 13;

// Field offsets and sizes of the header.
namespace linkage_field {
inline constexpr std::size_t kFileCount = 18; // u16
inline constexpr std::size_t kOperation = 22; // u16
inline constexpr std::size_t kReturnApp = 88; // 64 bytes
inline constexpr std::size_t kReturnAppBytes = 64;
inline constexpr std::size_t kSourceFolder = 152; // 247 bytes
inline constexpr std::size_t kSourceFolderBytes = 247;
inline constexpr std::size_t kDocumentFile = 399; // 13 bytes
inline constexpr std::size_t kDocumentFileBytes = 13;
} // namespace linkage_field
static_assert(linkage_field::kDocumentFile + linkage_field::kDocumentFileBytes + 13 ==
              kLinkageHeaderBytes);

enum class LinkageOperation : std::uint16_t { Compress = 1, Decompress = 2 };

inline constexpr const char* kMailApplication = "I:\\AP\\MAIL.EXE";
// Where the launcher puts the linkage file unless told otherwise.
inline constexpr const char* kDefaultLinkagePath = "D:\\SYS\\MAILLINK.DAT";

struct LinkageRequest {
    LinkageOperation operation = LinkageOperation::Compress;
    std::string return_app = kMailApplication; // Shift-JIS
    std::string source_folder;                 // Shift-JIS, "D:\DATA\MAIL"
    std::vector<std::string> files;            // Shift-JIS 8.3 names; the first is the document
};

// The file's bytes; texts too long for their field are cut so that the NUL
// still fits (the launcher checks names before this).
std::string encode_linkage(const LinkageRequest& request);

} // namespace app
