#include "shell/title_frame.h"

#include "platform/device.h"
#include "platform/sjis.h"
#include "shell/process.h"

namespace shell {

namespace {
TitleFrame g_title_frame;
} // namespace

// FIXME: hand the frame to the title bar once it exists; until then the
// bar stays undrawn and the frame is only kept.
static void set_up_title_bar(const TitleFrame* frame) {
    g_title_frame = *frame;
}

void set_up_title_frame(std::uint16_t flag) {
    TitleFrame frame;
    frame.instance = process.app_instance;
    frame.bitmap = platform::svc::load_bitmap(nullptr, "ZORVELT_KB", process.title_bitmap_buffer);
    frame.title = platform::sjis(u8"圧縮／解凍ツール");
    frame.flag = flag;
    set_up_title_bar(&frame);
}

const TitleFrame& title_frame() {
    return g_title_frame;
}

} // namespace shell
