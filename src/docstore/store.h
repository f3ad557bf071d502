#pragma once
// What every store operation shares: the result codes, drive codes and path
// building, the store's state (last error, hidden-document setting), the
// guarded read, write and close primitives, reserved names and the drive
// space queries. The store keeps no file open between operations.

#include "platform/dos.h"

#include <cstddef>
#include <cstdint>

namespace docstore {

// Result codes of store operations.
namespace store_code {
inline constexpr std::uint16_t kOk = 0;
inline constexpr std::uint16_t kNoMemory = 1;
inline constexpr std::uint16_t kNoRecord = 2;
inline constexpr std::uint16_t kMissing = 3; // bad path, missing entry, wrong magic, open/create
inline constexpr std::uint16_t kNoSpace = 4;
inline constexpr std::uint16_t kExists = 5;
inline constexpr std::uint16_t kNoClusterSize = 6;
inline constexpr std::uint16_t kReadFailed = 9;
inline constexpr std::uint16_t kWriteFailed = 10;
inline constexpr std::uint16_t kNoDataFolder = 11;
inline constexpr std::uint16_t kTooManyRecords = 13;
inline constexpr std::uint16_t kReservedName = 15;
inline constexpr std::uint16_t kCloseFailed = 19;
inline constexpr std::uint16_t kToolMenuFull = 22;
} // namespace store_code

// Drive codes: 0 the main unit (D:), 0xFF no drive prefix, any other the card (A:).
inline constexpr std::uint8_t kMainUnit = 0;
inline constexpr std::uint8_t kCard = 1;
inline constexpr std::uint8_t kNoDrive = 0xFF;

// DOS drive numbers of the space queries.
inline constexpr std::uint8_t kDosDriveA = 1;
inline constexpr std::uint8_t kDosDriveD = 4;

// Records per information file, at most.
inline constexpr std::uint16_t kMaxRecords = 500;

// Every path the store builds lives in a buffer of this size.
inline constexpr std::size_t kPathBytes = 128;
// DOS 8.3 names: 12 characters and a NUL.
inline constexpr std::uint16_t kNameBytes = 13;

// The store's state; reset by the entry (through init_store) and by tests.
struct StoreState {
    std::uint16_t store_error = 0;  // code of the most recent failure
    std::uint16_t hide_setting = 0; // 1: hidden documents are left out of listings
    std::uint16_t repaired = 0;     // 1: an information file was mended since it was cleared
};

StoreState& store_state();
void reset_store_state();

// Reads byte 5 of D:\SYS\ENVIRON.SYS into hide_setting; always 1.
std::uint16_t init_store();

void set_store_error(std::uint16_t code);

// Empties `dest`, appends "D:\" or "A:\" (none for kNoDrive) and each
// non-null part in order, adding no separators. Answers false, leaving
// `dest` empty, when the whole does not fit in `size` bytes: a cut path
// could name another file.
bool build_store_path(char* dest, std::size_t size, std::uint8_t drive, const char* part1,
                      const char* part2 = nullptr, const char* part3 = nullptr,
                      const char* part4 = nullptr);

// Reads or writes exactly `count` bytes. A short transfer records 9 (read)
// or 10 (write), closes the file through close_guarded when asked to, and
// answers false.
bool read_exact(platform::FileHandle file, void* buffer, std::uint16_t count,
                bool close_on_failure);
bool write_exact(platform::FileHandle file, const void* buffer, std::uint16_t count,
                 bool close_on_failure);

// Closes the file; a failed close records 19 and is retried once with the
// card drive's special access mode on and the disk buffers reset. Answers
// true when the first close succeeded.
bool close_guarded(platform::FileHandle file);
// Closes the file at the end of an operation that answered `result`; a
// failed close turns a success into 19.
std::uint16_t close_with(platform::FileHandle file, std::uint16_t result);
// A failed read (9) or write (10) the operation ends with: recorded, the
// file closed through close_guarded, and the store error answered.
std::uint16_t fail_read(platform::FileHandle file);
std::uint16_t fail_write(platform::FileHandle file);

// The card drive's special access request (440Dh, 08h/6Ch on drive A:).
void card_drive_request(std::uint16_t on);

// The store's own names: the information files, "*.ADR", ".", "..",
// "CONTRL.FIL" and names starting "^W".
bool is_reserved_name(const char* name);

// Free bytes of a DOS drive (1 = A:, 4 = D:); 0 when the query fails.
std::uint32_t free_bytes(std::uint8_t drive);
// Bytes per cluster; 0 (and 6 recorded) when the query fails.
std::uint16_t cluster_bytes(std::uint8_t drive);

// The three name comparisons of the store.
// exact: byte for byte up to and including the NUL (within `size` bytes).
bool names_equal_exact(const char* a, const char* b, std::size_t size = kNameBytes);
// case-blind: single-byte letters equal in either case, up to the NUL.
bool names_equal_case_blind(const char* a, const char* b, std::size_t size = kNameBytes);
// ordering: unsigned bytes to the first difference or NUL; <0, 0, >0.
int compare_names(const char* a, const char* b, std::size_t size = kNameBytes);

} // namespace docstore
