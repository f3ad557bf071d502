#include "messages.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <system_error>

namespace app {

namespace {

constexpr const char* kDomain = "zorvelt";

// The locale the environment names for messages, as setlocale reads it.
std::string messages_locale_named() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

} // namespace

void open_messages(const std::filesystem::path& locale_dir) {
    if (std::setlocale(LC_MESSAGES, "") == nullptr) {
        // The locale is not installed here: its language is still the
        // user's choice. gettext takes it from LANGUAGE under any locale
        // but "C", so the messages go by C.UTF-8 with that language.
        const std::string named = messages_locale_named();
        const std::string language = named.substr(0, named.find_first_of(".@"));
        if (!language.empty() && language != "C" && language != "POSIX" &&
            std::setlocale(LC_MESSAGES, "C.UTF-8") != nullptr) {
            const char* asked = std::getenv("LANGUAGE");
            if (asked == nullptr || *asked == '\0') {
                ::setenv("LANGUAGE", language.c_str(), 1);
            }
        }
    }
    bindtextdomain(kDomain, locale_dir.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

std::filesystem::path locale_dir_beside_program() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    return program.parent_path().parent_path() / "share" / "locale";
}

const char* tr(const char* english) {
    return dgettext(kDomain, english);
}

const char* trn(const char* one, const char* many, unsigned long n) {
    return dngettext(kDomain, one, many, n);
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            if (next < args.size()) {
                out += *(args.begin() + next);
            }
            ++next;
            ++i;
        } else if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '1' &&
                   pattern[i + 1] <= '9' && pattern[i + 2] == '}') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < args.size()) {
                out += *(args.begin() + n);
            }
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

bool device_text_alone() {
    // TRANSLATORS: "device-messages:alone" where the device's messages
    // (Japanese) need no English gloss for readers of this language.
    return std::strcmp(tr("device-messages:gloss"), "device-messages:alone") == 0;
}

} // namespace app
