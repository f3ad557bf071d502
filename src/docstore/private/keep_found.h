#pragma once
// Keeping the elements of a listing that a DOS search finds: the shared
// walk of the folder and document listings.

#include "docstore/private/close_gaps.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/store.h"
#include "platform/dos.h"

#include <cstdint>

namespace docstore::detail {

// Searches `path` with `attributes`; each found name that `accept(entry,
// name)` takes is matched case-blind against the first unmatched element
// of the `*count` elements of `*list` whose `name_of` it is, and
// `on_match(element, entry)` runs on that element. The unmatched elements
// are dropped, keeping the order (the list is released when none is left)
// and `*count` becomes the number kept. A failed search records and answers
// 9 leaving the list as it was; 7 when DOS has no memory for the marks.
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
    platform::FindData entry{};
    std::uint16_t found = platform::dos().find_first(path, attributes, entry);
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
