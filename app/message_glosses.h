#pragma once
// What each of the tool's 44 numbered messages says, in English, for the
// launcher's lines on stderr beside the device's own text. The glosses are
// plain string literals in one table, ready to be marked for translation.

#include <string_view>

namespace app {

// The gloss of message n (1 to 44); empty for any other number.
std::string_view message_gloss(int n);

} // namespace app
