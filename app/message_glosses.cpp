/*
 * Looks up the English gloss of a numbered message in a constant table. The position in kGlosses
 * is the only link between number and text, so an entry inserted or dropped in the middle moves
 * every later gloss to a wrong number. Entries 25 and 37 are each split over two adjacent literals
 * that the compiler joins; a comma forgotten between two entries would join them the same way, and
 * the array would still compile, with an empty view as its last element. One literal too many does
 * not compile, because the size is fixed at 45.
 */
#include "message_glosses.h"

#include <array>

namespace app {

namespace {

// Index n holds the gloss of message n; index 0 is no message.
constexpr std::array<std::string_view, 45> kGlosses{
    "",
    "the AA batteries are too low to use the card; connect AC power or change the batteries",
    "the card is write-protected",
    "the card is not ready; insert the card",
    "the card's file space ran out; delete data no longer needed",
    "the main unit's file space ran out; delete data no longer needed",
    "enter the document's name",
    "enter the file name",
    "the files selected for decompressing are not there",
    "the files selected for compressing are not there",
    "a temporary file cannot be made; delete data no longer needed on the card",
    "a temporary file cannot be made; delete data no longer needed on the main unit",
    "the linkage file could not be read correctly",
    "the tool cannot start: there is no linkage file",
    "no document is selected",
    "the selected file is no compressed file",
    "choose the folder to decompress into",
    "choose the folder to compress into",
    "LHA.EXE is missing: the tool cannot start",
    "the file could not be read or written",
    "not enough memory to work; stop and try again",
    "the terminal's state is inconsistent; reset the terminal",
    "the input and the output file are the same; give another file name",
    "a file of that name exists; overwrite it?",
    "the tool menu could not be registered in the e-mail application",
    "the tool menu was added to the e-mail application's document list; start the tool from "
    "there next time",
    "the [圧縮] and [解凍] entries were removed from the e-mail application's tool menu",
    "the file name is not valid",
    "compressing or decompressing did not run correctly",
    "the folder does not exist",
    "the document's information could not be read",
    "the document's information could not be registered",
    "the document's information could not be registered: the file space ran out",
    "no more files can be registered in this folder",
    "the document's information could not be registered: the file name is not valid",
    "the document's information could not be registered: the file is damaged",
    "documents cannot be registered in this folder",
    "the tool menu could not be registered: the e-mail application holds as many entries as "
    "it can",
    "the tool menu could not be registered: the file space ran out",
    "the tool's module could not be loaded; check that it is registered correctly",
    "the tool could not be removed; check the registered module and try again",
    "compressing did not run correctly",
    "compressing or decompressing did not run correctly",
    "the tool given cannot be handled",
    "the selected file cannot be decompressed",
};

} // namespace

// The sign is tested before the cast, so a negative number never turns into a huge index. With 45
// entries, 44 is the last number that finds a text, while 45, 0 and -1 give an empty view. The
// view points into string literals, so it stays valid for the whole run and the caller need not
// copy it.
std::string_view message_gloss(int n) {
    return n > 0 && static_cast<std::size_t>(n) < kGlosses.size()
               ? kGlosses[static_cast<std::size_t>(n)]
               : std::string_view();
}

} // namespace app
