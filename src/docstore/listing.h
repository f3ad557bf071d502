#pragma once
// The folders of a drive and the documents of a folder as the store holds
// them, each checked against the disk, and the display order of folders.
// The arrays handed out are single DOS blocks the caller releases with
// storage::release_far_block; every listing holds at most 500 elements.

#include "docstore/records.h"

#include <cstdint>

namespace docstore {

// The destination dialog's view of a folder listing: `order_folders`
// permutes the indexes and leaves the names where they are.
struct FolderOrder {
    std::uint16_t count = 0;
    std::uint16_t* indexes = nullptr;
    FolderRecord* names = nullptr;
};

// The folder names of a drive (0 main unit, 1 card) after synchronising
// its folder list; 0 and null when there are none.
std::uint16_t list_folders(std::uint8_t drive, std::uint16_t* count, FolderRecord** names);

// Sorts by byte order; on the main unit (drive flag other than 1) the
// outbox comes first, the inbox next and the system folder last.
void order_folders(FolderOrder* order, std::uint16_t drive_flag);

// The documents of `folder` whose files exist, optionally only those whose
// names match one of the two patterns of `filter`; hidden documents are
// left out while hide_setting is 1 unless `include_hidden` is 1.
std::uint16_t list_documents(const char* folder, const char* filter, std::uint16_t* count,
                             DocumentEntry** entries, std::uint16_t include_hidden);

// The first two blank-separated words of `text` (at most 12 characters
// each); an empty first word becomes "*.*".
void split_filter(const char* text, char first[13], char second[13]);

// DOS 8.3 wildcard match of a name against a pattern ("*" ends a part,
// "?" stands for one character, two bytes of a double-byte one).
bool match_pattern(const char* name, const char* pattern);
// 0 exact, 1 matched up to a star, 2 no match.
std::uint16_t match_part(const char* text, const char* pattern);

// Keeps, in order, the names that match a folder found by searching `path`;
// releases them and gives out 0 and null when none does.
std::uint16_t keep_existing_folders(const char* path, std::uint16_t* count, FolderRecord** names);
// Keeps, in order, the entries whose file is found by searching `path` and
// fills in its size, time and date.
std::uint16_t attach_file_info(const char* path, std::uint16_t* count, DocumentEntry** entries);

} // namespace docstore
