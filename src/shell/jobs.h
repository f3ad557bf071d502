#pragma once
// What the two jobs do around the archiver run: register the archive a
// compress job made (a new document, or the refreshed record of the one it
// replaced), register the files a decompress job extracted, turn the
// store's result codes into user messages and report a finished extraction.

#include "core/job_state.h"
#include "core/messages.h"
#include "docstore/document_registration.h"
#include "docstore/records.h"

#include <cstddef>
#include <cstdint>

namespace shell {

// 1: registered (a new record, or the changed one already there); 0: the
// store refused (message shown).
std::uint16_t register_archive(core::JobTarget* target);

// Brings the folder's document list in line with its files. 1: done;
// 0: the store refused, or some files got no record because the folder
// holds 500 (message shown).
std::uint16_t register_extracted_files(const char* folder);

inline constexpr std::size_t kUnregisteredBytes = 160;
// Message 33, the store's word for a full folder, and a line saying how
// many files were left without a record: "（未登録のファイル：" count "件）".
void compose_unregistered(std::uint16_t count, char (&text)[kUnregisteredBytes]);
void show_unregistered(std::uint16_t count);

// The message for a failed store operation's result code (nonzero): no
// space, no cluster size (the card is not ready), too many records, a
// reserved name and a failed close (the card lost power) have their own;
// any other says that registering failed.
core::UserMessage store_error_message(std::uint16_t code);
// Shows that message (style 0, owner the main window); nothing for 0.
void report_store_error(std::uint16_t code);

// The record of a new archive: its name and title, all else zero.
void make_archive_record(const core::JobTarget& target, docstore::DocumentRecord& record);
// The request refreshing a replaced archive's record: the title becomes the
// one typed and the level 0; the other texts, hidden and mark are kept.
void make_replacement_request(core::JobTarget& target, docstore::DocumentRequest& request);
// The request that gives a record left by a file gone from the folder to a
// new archive of that name: its title, everything else empty or 0.
void make_stale_record_request(core::JobTarget& target, docstore::DocumentRequest& request);

inline constexpr std::size_t kDecompressResultBytes = 128;
// The text of the success box of a decompress job, three lines:
// "正常に終了しました。", "ファイル名：" + name padded to 27 bytes, and
// "解凍先：" + medium mark + folder, padded and cut to 27 bytes.
void compose_decompress_result(char (&text)[kDecompressResultBytes]);
void show_decompress_result();

} // namespace shell
