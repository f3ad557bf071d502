/*
 * Loads the title bitmap into the shared buffer and passes it, with the converted title text, to
 * the title bar; the local frame may go because the title bar keeps a copy.
 */
#include "shell/title_frame.h"

#include "core/process.h"
#include "platform/device.h"
#include "platform/sjis.h"
#include "titlebar/title_bar.h"

namespace shell {

void set_up_title_frame(std::uint16_t flag) {
    TitleFrame frame;
    frame.instance = core::process.app_instance;
    frame.bitmap =
        platform::svc::load_bitmap(nullptr, "ZORVELT_KB", core::process.title_bitmap_buffer);
    frame.title = platform::sjis(u8"圧縮／解凍ツール");
    frame.flag = flag;
    titlebar::set_up_title_bar(&frame);
}

const TitleFrame& title_frame() {
    return titlebar::title_bar.title_frame;
}

} // namespace shell
