#pragma once
// The launcher's own messages in the user's language, through gettext: the
// English text is the message's key and its default, and a catalogue
// (po/ja.po, installed as share/locale/ja/LC_MESSAGES/zorvelt.mo) gives
// another language. Until open_messages is called every message is English,
// as the tests that run the launcher in-process read it.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace app {

// Reads the user's locale (LC_ALL, LC_MESSAGES, LANG, LANGUAGE) for
// messages only; the catalogues are in `locale_dir`. A locale named but not
// installed on the machine (ja_JP.UTF-8 before locale-gen) still selects
// its language's catalogue.
void open_messages(const std::filesystem::path& locale_dir);

// Where the catalogues are beside the running program: ../share/locale from
// its folder (the build tree keeps them there too).
std::filesystem::path locale_dir_beside_program();

// The message in the user's language; `english` when there is no
// translation. Messages are marked for xgettext by this name.
const char* tr(const char* english);
// The form of the message for `n` things ("{} document" or "{} documents").
const char* trn(const char* one, const char* many, unsigned long n);
// Marks a message for xgettext where it is translated later, by tr.
constexpr const char* N_(const char* english) {
    return english;
}

// The message with its {} filled in order by `args` (a translation may
// reorder them as {1}, {2}, ...).
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args);

// Whether the device's messages on stderr go without their English glosses:
// the catalogue in use says so (Japanese, the device's own language).
bool device_text_alone();

} // namespace app
