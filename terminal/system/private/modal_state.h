#pragma once
// What the open modal loops are: the dialogs, innermost last, what each
// loop waits on, and the message box or help screen over them.

#include "platform/service_args.h"
#include "system/system.h"

#include <vector>

namespace terminal::sys {

struct ModalState {
    std::vector<platform::WindowHandle> modal; // open modal dialogs, innermost last
    std::vector<WaitKind> waits;               // what each open modal loop waits on
    platform::WindowHandle box = 0;            // the open message box or help screen
};

} // namespace terminal::sys
