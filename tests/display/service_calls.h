#pragma once
// Calls a drawing service the way the window system forwards it: by the
// record's service number, with the record itself.

#include "display/display.h"
#include "platform/service_args.h"

namespace display_test {

template <typename Record>
std::uint32_t serve(terminal::Display& display, Record record) {
    return display.call(Record::kId, &record);
}

} // namespace display_test
