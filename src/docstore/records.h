#pragma once
// The store's records as the tool holds them, and their byte layouts in the
// information files and the tool-menu file (little-endian, packed). Records
// are always encoded and decoded field by field, never copied from a file.

#include "docstore/store.h"

#include <cstddef>
#include <cstdint>

namespace docstore {

// Encoded sizes.
inline constexpr std::uint16_t kInfoHeaderBytes = 8;
inline constexpr std::uint16_t kFolderRecordBytes = 13;
inline constexpr std::uint16_t kDocumentRecordBytes = 75;
inline constexpr std::uint16_t kAddressRecordBytes = 26;
inline constexpr std::uint16_t kToolMenuEntryBytes = 127;
// A document record's bytes 13-74, after its name.
inline constexpr std::uint16_t kRecordTailBytes = kDocumentRecordBytes - kNameBytes;

// Magic of each information file.
inline constexpr char kFolderListMagic[4] = {'A', 'F', 'C', 'D'};   // DATAINFO.SYS
inline constexpr char kDocumentListMagic[4] = {'A', 'F', 'C', 'H'}; // DIRINFO.SYS
inline constexpr char kAddressListMagic[4] = {'A', 'F', 'C', 'R'};  // ADRINFO.SYS

// Start of every information file.
struct InfoHeader {
    char magic[4]{};         // 0
    std::uint32_t count = 0; // 4: record count
};
static_assert(sizeof(InfoHeader) == kInfoHeaderBytes);

// Record of X:\DATA\DATAINFO.SYS; also an element of the folder listing.
struct FolderRecord {
    char name[13]{}; // 0: folder name, upper case, NUL-terminated
};
static_assert(sizeof(FolderRecord) == kFolderRecordBytes);

// Record of X:\DATA\folder\DIRINFO.SYS (75 bytes encoded; held with one
// spare byte at the end).
struct DocumentRecord {
    char name[13]{};           // 0: file name, 8.3, upper case, NUL-terminated
    char title[31]{};          // 13: Shift-JIS; no NUL when it fills the field
    char aux1[13]{};           // 44
    char aux2[13]{};           // 57
    std::uint16_t hidden = 0;  // 70: 1 = hidden
    std::uint8_t level = 0;    // 72: 0-3
    std::uint8_t reserved = 0; // 73: written as 0
    std::uint8_t mark = 0;     // 74
    std::uint8_t spare = 0;    // not stored; 0 in listings
};
static_assert(offsetof(DocumentRecord, hidden) == 70);
static_assert(offsetof(DocumentRecord, mark) == 74);

// Record of ADRINFO.SYS.
struct AddressRecord {
    char document[13]{}; // 0: name of a document of the folder
    char address[13]{};  // 13: name of an address file (extension ADR)
};
static_assert(sizeof(AddressRecord) == kAddressRecordBytes);

// One element of the document listing: the record and the file's facts.
struct DocumentEntry {
    DocumentRecord record;  // 0: name upper-cased, hidden 0 or 1, level at most 3; 75 is 0
    std::uint32_t size = 0; // 76: file size in bytes
    std::uint16_t time = 0; // 80: DOS time of last writing
    std::uint16_t date = 0; // 82: DOS date of last writing
};
static_assert(sizeof(DocumentEntry) == 84);
static_assert(offsetof(DocumentEntry, size) == 76);
static_assert(offsetof(DocumentEntry, time) == 80);
static_assert(offsetof(DocumentEntry, date) == 82);

// Entry of D:\SYS\FIL_TOOL.SYS (127 bytes encoded).
struct ToolMenuEntry {
    std::uint16_t kind = 0; // 0: 1 compress entry, 2 decompress entry
    char title[21]{};       // 2: menu title
    char tool_name[31]{};   // 23
    char module_path[64]{}; // 54: compared case-blind up to its NUL
    char label[9]{};        // 118: menu label
};

void encode_info_header(const InfoHeader& header, std::uint8_t out[kInfoHeaderBytes]);
InfoHeader decode_info_header(const std::uint8_t in[kInfoHeaderBytes]);

// Written as stored: hidden becomes 0 or 1, level at most 3, byte 73 zero.
void encode_document_record(const DocumentRecord& record, std::uint8_t out[kDocumentRecordBytes]);
// Read as the store reads it: name cut to 12 bytes when it has no NUL;
// other fields as they are in the file.
DocumentRecord decode_document_record(const std::uint8_t in[kDocumentRecordBytes]);

void encode_address_record(const AddressRecord& record, std::uint8_t out[kAddressRecordBytes]);
AddressRecord decode_address_record(const std::uint8_t in[kAddressRecordBytes]);

void encode_tool_menu_entry(const ToolMenuEntry& entry, std::uint8_t out[kToolMenuEntryBytes]);
ToolMenuEntry decode_tool_menu_entry(const std::uint8_t in[kToolMenuEntryBytes]);

} // namespace docstore
