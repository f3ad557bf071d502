#pragma once
// Keeping the elements of a listing that a DOS search finds: the shared
// walk of the folder and document listings.

#include "core/bounded_text.h"
#include "docstore/private/close_gaps.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/store.h"
#include "platform/dos.h"

#include <cstddef>
#include <cstdint>

namespace docstore::detail {

// Searches `path` with `attributes`; each found name that `accept(entry,
// name)` takes is matched case-blind against the first unmatched element
// of the `*count` elements of `*list` whose `name_of` it is, and
// `on_match(element, entry)` runs on that element. The unmatched elements
// are dropped, keeping the order (the list is released when none is left)
// and `*count` becomes the number kept. A failed search records and answers
// 9 leaving the list as it was; 1 when there is no memory for the marks.
// Few elements are looked for by their own names rather than by reading the
// whole folder: a search of a name finds the same entry the folder's search
// would. Only names no DOS entry can have differently are looked for so.
inline constexpr std::uint16_t kNamedSearches = 16;

inline bool searchable_name(const char* name) {
    const std::size_t length = core::bounded_length(name, kNameBytes);
    if (length == 0 || length == kNameBytes) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') {
            return false;
        }
    }
    return true;
}

// The folder part of a search path "X\*.*" (its length), or 0 when the path
// has another pattern.
inline std::size_t folder_of_search(const char* path) {
    const std::size_t length = core::bounded_length(path, kPathBytes);
    constexpr std::size_t kAll = 4; // "\*.*"
    if (length <= kAll || length >= kPathBytes) {
        return 0;
    }
    const char* tail = path + length - kAll;
    return tail[0] == '\\' && tail[1] == '*' && tail[2] == '.' && tail[3] == '*' ? length - kAll
                                                                                 : 0;
}

// Marks the elements whose names a search of each name finds; the first of
// several elements of one name is the one a folder's search would match.
template <class T, class Accept, class NameOf, class OnMatch>
std::uint16_t find_each(const char* path, std::size_t folder_length, std::uint8_t attributes,
                        std::uint16_t n, T* elements, std::uint8_t* marks, std::uint16_t& matched,
                        Accept accept, NameOf name_of, OnMatch on_match) {
    for (std::uint16_t i = 0; i < n; ++i) {
        const char* wanted = name_of(elements[i]);
        bool repeated = false;
        for (std::uint16_t k = 0; k < i && !repeated; ++k) {
            repeated = names_equal_case_blind(name_of(elements[k]), wanted);
        }
        if (repeated) {
            continue;
        }
        char search[kPathBytes];
        core::copy_text(search, sizeof search, path, folder_length);
        if (!core::append_text(search, sizeof search, "\\") ||
            !core::append_text(search, sizeof search, wanted)) {
            continue;
        }
        platform::FindData entry{};
        std::uint16_t found = platform::dos().find_first(search, attributes, entry);
        for (; found == platform::dos_error::kNone; found = platform::dos().find_next(entry)) {
            char name[kNameBytes];
            core::copy_text(name, sizeof name, entry.name, sizeof entry.name);
            if (name[0] != '\0' && accept(entry, name) && names_equal_case_blind(wanted, name)) {
                marks[i] = 0;
                on_match(elements[i], entry);
                ++matched;
                break;
            }
        }
        if (found != platform::dos_error::kNone && !search_ended(found)) {
            return store_code::kReadFailed;
        }
    }
    return store_code::kOk;
}

template <class T, class Accept, class NameOf, class OnMatch>
std::uint16_t keep_found(const char* path, std::uint8_t attributes, std::uint16_t* count, T** list,
                         Accept accept, NameOf name_of, OnMatch on_match) {
    const std::uint16_t n = *count;
    T* elements = *list;
    auto* marks = static_cast<std::uint8_t*>(allocate_block(n));
    if (marks == nullptr) {
        return store_code::kNoMemory;
    }
    for (std::uint16_t i = 0; i < n; ++i) {
        marks[i] = 1;
    }
    std::uint16_t matched = 0;
    const std::size_t folder_length = n <= kNamedSearches ? folder_of_search(path) : 0;
    bool by_name = folder_length > 0;
    for (std::uint16_t i = 0; i < n && by_name; ++i) {
        by_name = searchable_name(name_of(elements[i]));
    }
    std::uint16_t found = platform::dos_error::kNone;
    if (by_name) {
        if (find_each(path, folder_length, attributes, n, elements, marks, matched, accept, name_of,
                      on_match) != store_code::kOk) {
            found = platform::dos_error::kGeneralFailure;
        }
    } else {
        platform::FindData entry{};
        found = platform::dos().find_first(path, attributes, entry);
        for (; found == platform::dos_error::kNone && matched < n;
             found = platform::dos().find_next(entry)) {
            char name[kNameBytes];
            core::copy_text(name, sizeof name, entry.name, sizeof entry.name);
            if (name[0] == '\0' || !accept(entry, name)) {
                continue;
            }
            for (std::uint16_t i = 0; i < n; ++i) {
                if (marks[i] == 1 && names_equal_case_blind(name_of(elements[i]), name)) {
                    marks[i] = 0;
                    on_match(elements[i], entry);
                    ++matched;
                    break;
                }
            }
        }
    }
    if (found != platform::dos_error::kNone && !search_ended(found)) {
        set_store_error(store_code::kReadFailed);
        release_block(&marks);
        return store_code::kReadFailed;
    }
    if (matched == 0) {
        release_block(&marks);
        release_block(list);
        *count = 0;
        return store_code::kOk;
    }
    close_gaps(elements, marks, n);
    release_block(&marks);
    if (matched < n) {
        shrink_block(elements, std::uint32_t{matched} * sizeof(T));
    }
    *count = matched;
    return store_code::kOk;
}

// The end of a listing after keep_found answered `result`: on success the
// list, cut to 500 elements, goes to the caller; on failure it is released.
template <class T>
std::uint16_t hand_out_kept(std::uint16_t result, T* list, std::uint16_t kept, std::uint16_t* count,
                            T** out) {
    if (result != store_code::kOk) {
        release_block(&list);
        return result;
    }
    if (kept > kMaxRecords) {
        kept = kMaxRecords;
        shrink_block(list, std::uint32_t{kMaxRecords} * sizeof(T));
    }
    *count = kept;
    *out = list;
    return store_code::kOk;
}

} // namespace docstore::detail
