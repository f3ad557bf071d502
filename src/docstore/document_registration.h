#pragma once
// Registering documents in a folder's DIRINFO.SYS: adding records for new
// documents and refreshing the records of existing ones. A changed title
// of a UST or MEM document is written into the document file as well.

#include "docstore/records.h"
#include "platform/dos.h"

#include <cstdint>

namespace docstore {

// One document to register and the values to store. On a change, null
// texts and the keep values (hidden 0xFFFF, level 0xFF, mark 0xFF) keep
// what is stored; on a new record null texts give empty fields. The store
// upper-cases `name` in place.
struct DocumentRequest {
    char* name = nullptr;        // required; at most 12 characters
    const char* title = nullptr; // at most 31 bytes, or null
    const char* aux1 = nullptr;  // at most 12 bytes, or null
    const char* aux2 = nullptr;  // at most 12 bytes, or null
    std::uint16_t hidden = 0;    // 1 hidden, 0xFFFF keep, else not hidden
    std::uint8_t level = 0;      // 0xFF keep, else at most 3
    std::uint8_t reserved = 0;
    std::uint8_t mark = 0; // 0xFF keep, else stored
};

inline constexpr std::uint16_t kKeepHidden = 0xFFFF;
inline constexpr std::uint8_t kKeepByte = 0xFF;

enum class StoreMode : std::uint8_t { Add, Update };
enum class TailMode : std::uint8_t { New, Change };

// Registers one new document described by `record`.
std::uint16_t add_document(const char* folder, DocumentRecord* record);
// Registers n new documents: all of them, or none when one is registered
// already (5).
std::uint16_t add_documents(const char* folder, std::uint16_t n, DocumentRequest* requests);
// Changes the records of the named documents; requests without a record
// are appended.
std::uint16_t update_documents(const char* folder, std::uint16_t n, DocumentRequest* requests);

// Matches the requests with the N records of the open DIRINFO.SYS by name
// and writes whole records or record tails; the count is raised last.
std::uint16_t store_requests(platform::FileHandle file, std::uint32_t count, std::uint16_t n,
                             DocumentRequest* requests, StoreMode mode, std::uint8_t drive,
                             const char* folder);
// Writes bytes 13-74 of the record the file stands in (at byte 13).
std::uint16_t write_record_tail(platform::FileHandle file, const DocumentRequest& request,
                                TailMode mode, std::uint8_t drive, const char* folder);

} // namespace docstore
