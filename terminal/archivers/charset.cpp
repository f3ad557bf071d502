#include "archivers/private/charset.h"

namespace terminal::archivers {

namespace {

// Made once: building a locale reads the system's locale files, far more
// work than one archive's names.
locale_t utf8_locale() {
    static const locale_t made = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l != nullptr ? l : newlocale(LC_CTYPE_MASK, "C.utf8", nullptr);
    }();
    return made;
}

} // namespace

Utf8Locale::Utf8Locale() {
    m_locale = utf8_locale();
    if (m_locale != nullptr) {
        m_previous = uselocale(m_locale);
    }
}

Utf8Locale::~Utf8Locale() {
    if (m_locale != nullptr) {
        uselocale(m_previous);
    }
}

} // namespace terminal::archivers
