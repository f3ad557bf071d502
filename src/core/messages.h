#pragma once
// The tool's numbered user messages and the message box that shows them.
// The table is one block of 45 slots of 120 bytes; slot n holds message n
// as NUL-terminated Shift-JIS, zero-filled (slot 0 stays empty). Every
// error, warning and question the tool asks the user goes through here.

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace core {

inline constexpr std::uint16_t kMessageCount = 44;
inline constexpr std::size_t kMessageSlotBytes = 120;
inline constexpr std::size_t kMessageSlots = kMessageCount + 1;

// The messages by what they tell the user; each value is the message's
// number, its slot in the table.
enum class UserMessage : std::uint16_t {
    kCardBatteryLow = 1,     // batteries too low to use the card
    kCardWriteProtected = 2, // retry/cancel
    kCardNotReady = 3,       // insert the card; retry/cancel
    kCardFull = 4,           // file space on the card ran out
    kMainUnitFull = 5,       // file space on the main unit ran out
    kEnterDocumentName = 6,
    kEnterFileName = 7,
    kNothingToDecompress = 8,    // no selected file to decompress
    kNothingToCompress = 9,      // no selected file to compress
    kNoTemporaryFileOnCard = 10, // a temporary file cannot be made on the card
    kNoTemporaryFileOnMain = 11, // a temporary file cannot be made on the main unit
    kLinkageUnreadable = 12,     // the linkage file could not be read
    kNoLinkageFile = 13,         // no linkage file: the tool cannot start
    kNoDocumentSelected = 14,
    kNotAnArchive = 15,           // never shown
    kChooseDecompressFolder = 16, // no destination chosen for decompressing
    kChooseCompressFolder = 17,   // no destination chosen for compressing
    kNoLha = 18,                  // LHA.EXE missing; never shown
    kReadWriteFailed = 19,        // a file could not be read or written
    kOutOfMemory = 20,            // stop and retry
    kEnvironmentBroken = 21,      // the environment is inconsistent: reset
    kSameInputAndOutput = 22,     // give another file name
    kOverwriteExisting = 23,      // a file of that name exists: overwrite? (yes/no)
    kToolMenuNotRegistered = 24,  // the tool menu could not be registered
    kToolMenuAdded = 25,          // start from e-mail's tool menu next time
    kToolMenuRemoved = 26,
    kInvalidFileName = 27,
    kArchiverFailed = 28, // compressing or decompressing did not run correctly
    kNoFolder = 29,       // the folder does not exist
    kDocumentInfoUnreadable = 30,
    kRegistrationFailed = 31,     // registering the document failed
    kRegistrationNoSpace = 32,    // registering failed: file space ran out
    kFolderFull = 33,             // no more files can be registered in the folder
    kRegistrationBadName = 34,    // registering failed: invalid file name
    kRegistrationDamaged = 35,    // registering failed: the file is damaged; never shown
    kFolderTakesNoDocuments = 36, // never shown
    kToolMenuFull = 37,           // registering the tool menu: too many entries
    kToolMenuNoSpace = 38,        // registering the tool menu: file space ran out
    kModuleNotLoaded = 39,        // the tool's module could not be loaded
    kToolNotRemoved = 40,         // the tool menu entries could not be removed
    kCompressFailed = 41,         // compressing did not run correctly
    kArchiverFailedTwin = 42,     // the text of kArchiverFailed again; never shown
    kToolNotHandled = 43,         // the configured archiver cannot be handled
    kCannotDecompress = 44,       // never shown
};
static_assert(static_cast<std::uint16_t>(UserMessage::kCannotDecompress) == kMessageCount);

// The start of the table block (slot 0), converted to Shift-JIS on first use.
const char* message_table();

// Slot n of the table: message n for 1-44; the empty slot 0 for any other n.
const char* message_text(std::uint16_t number);
const char* message_text(UserMessage message);
// Message n's text as written (UTF-8), which its slot holds in Shift-JIS;
// "" for any other n. Nothing is converted.
const char* message_source_text(std::uint16_t number);

// Shows `message` in a message box of `style` (platform::box: one button,
// yes/no, retry/cancel) owned by `owner` (service 61) and answers the
// button. A number outside 1-44 shows nothing and answers 0.
std::uint16_t show_message(platform::WindowHandle owner, UserMessage message, std::uint16_t style);

} // namespace core
