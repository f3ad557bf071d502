#pragma once
// What the next start needs to undo a change that cannot be made in one
// step: an intent record "^WZVJOB.INT" in the folder the change is made in
// (a name the store keeps for itself). It is written under a work name
// first and renamed, so it is either whole or not there; the change starts
// only once it is written and it goes once the change is done or undone.
//
// A new archive: the archiver writes it under its name, then the job
// registers it; until the record is written, the next start removes the
// file. An overwrite: the old file waits under `aside` while the archiver
// writes the new one; until the old file is deleted, the next start puts
// it and its record back.

#include "docstore/records.h"

#include <cstdint>

namespace docstore {

inline constexpr char kIntentName[] = "^WZVJOB.INT";
inline constexpr char kIntentWorkName[] = "^WZVJOB.TMP";

namespace intent_kind {
inline constexpr std::uint8_t kNewArchive = 'N';
inline constexpr std::uint8_t kOverwrite = 'O';
} // namespace intent_kind

struct Intent {
    std::uint8_t kind = 0;
    std::uint8_t had_record = 0; // overwrite: the old file had `record`
    char name[kNameBytes]{};     // the archive's name in the folder
    char aside[kNameBytes]{};    // overwrite: where the old file waits
    DocumentRecord record{};     // overwrite: the old file's record
};

// "ZVINTENT", kind, had_record, name, aside, record.
inline constexpr std::uint16_t kIntentBytes = 8 + 2 + 2 * kNameBytes + kDocumentRecordBytes;

void encode_intent(const Intent& intent, std::uint8_t out[kIntentBytes]);
// False when the bytes are no whole intent record.
bool decode_intent(const std::uint8_t* bytes, std::uint32_t count, Intent& out);

// Writes the folder's intent record whole; 0, or a store code (4 no space,
// 10 write, 19 close) with nothing left behind.
std::uint16_t write_intent(const char* folder, const Intent& intent);
// The change is over: the record goes.
void remove_intent(const char* folder);

// Writes `record`'s texts, hidden bit, level and mark over the stored
// record of its name (appended when it has none); 0 or a store code.
std::uint16_t restore_document_record(const char* folder, const DocumentRecord& record);

} // namespace docstore
