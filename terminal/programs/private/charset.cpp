/*
 * Puts the calling thread under a UTF-8 character locale for the object's lifetime, and restores
 * the previous one before freeing its own.
 */
#include "programs/charset.h"

namespace terminal::archivers {

Utf8Locale::Utf8Locale() {
    m_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (m_locale == nullptr) {
        m_locale = newlocale(LC_CTYPE_MASK, "C.utf8", nullptr);
    }
    if (m_locale != nullptr) {
        m_previous = uselocale(m_locale);
    }
}

Utf8Locale::~Utf8Locale() {
    if (m_locale != nullptr) {
        uselocale(m_previous);
        freelocale(m_locale);
    }
}

} // namespace terminal::archivers
