// Message boxes and the help screen: system popups over their owner with
// their own modal loop, ended by one of their buttons.

#include "platform/sjis.h"
#include "system/private/state.h"
#include "text/cp932.h"

#include <algorithm>

namespace terminal {

using namespace sys;
namespace msg = platform::msg;

namespace sys {

// The order carries meaning: box_key takes the first button for Enter and space and the last for
// Escape, and run_box uses the last as the negative answer when a box is given up. A new set must
// therefore start with its default and end with its refusal.
std::vector<BoxButton> box_buttons(WindowKind kind, std::uint16_t style) {
    if (kind == WindowKind::Help) {
        return {{platform::box::kOk, u8"閉じる"}};
    }
    // Only the low four bits choose the set, so style 0x13 gives the same three buttons as 3.
    // Values without a case get a lone OK.
    switch (style & 0x0F) {
    case 1:
        return {{platform::box::kOk, u8"OK"}, {platform::box::kCancel, u8"取消"}};
    case 3:
        return {{platform::box::kYes, u8"はい"},
                {platform::box::kNo, u8"いいえ"},
                {platform::box::kCancel, u8"取消"}};
    case platform::box::kStyleYesNo:
        return {{platform::box::kYes, u8"はい"}, {platform::box::kNo, u8"いいえ"}};
    case platform::box::kStyleRetryCancel:
        return {{platform::box::kRetry, u8"再試行"}, {platform::box::kCancel, u8"取消"}};
    default:
        return {{platform::box::kOk, u8"OK"}};
    }
}

} // namespace sys

namespace {

constexpr int kBoxButtonWidth = 88;
constexpr int kBoxButtonHeight = 24;
constexpr int kBoxButtonGap = 16;
constexpr int kBoxMargin = 12;
// The reading loop tests this before each chunk of 512 bytes, so the content can pass it by up to
// 511 bytes after short reads.
constexpr std::size_t kHelpBytesMax = std::size_t{32} * 1024;

// "A\r\nB\r\n" gives two lines, as a final newline opens no further one, and an empty text gives
// one empty line, so the result is never empty. Splitting byte by byte suits Shift-JIS, whose
// second bytes are never as low as these control codes. The DOS end-of-file mark 0x1A is dropped.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r' && c != '\x1A') {
            line += c;
        }
    }
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

namespace sys {

// Right and bottom are inclusive, hence the ones added and taken away. Two buttons need 2 * 88 +
// 16 = 192 pixels; in a frame 240 wide they start 24 and 128 pixels from its left edge. The help
// screen has its single button in the lower right corner and ignores index and count.
Box box_button_place(const Window& box, std::size_t index, std::size_t count) {
    const int n = static_cast<int>(count);
    const int bottom = box.frame.bottom - kBoxMargin;
    if (box.kind == WindowKind::Help) {
        const int right = box.frame.right - kBoxMargin;
        return {right - kBoxButtonWidth + 1, bottom - kBoxButtonHeight + 1, right, bottom};
    }
    const int total = n * kBoxButtonWidth + (n - 1) * kBoxButtonGap;
    const int left = box.frame.left + (box.frame.width() - total) / 2 +
                     static_cast<int>(index) * (kBoxButtonWidth + kBoxButtonGap);
    return {left, bottom - kBoxButtonHeight + 1, left + kBoxButtonWidth - 1, bottom};
}

} // namespace sys

std::uint16_t System::Impl::message_box(WindowHandle owner, std::string_view text,
                                        std::uint16_t style) {
    // An owner that no longer exists is replaced by 0, and the box opens without a parent.
    const WindowHandle parent = find(owner) != nullptr ? owner : 0;
    Window& b = add_window(WindowKind::MessageBox, parent);
    b.text.assign(text);
    b.lines = split_lines(text);
    b.style = style;
    b.background = 15;
    const int line_height = display.line_height(Font::Title) + 4;
    int widest = 0;
    for (const std::string& line : b.lines) {
        widest = std::max(widest, display.text_width(Font::Title, line));
    }
    const std::size_t buttons = box_buttons(WindowKind::MessageBox, style).size();
    // Counts a gap for every button, one more than is drawn: three buttons give 312, and with the
    // 32 added the box is at least 344 wide.
    const int button_row = static_cast<int>(buttons) * (kBoxButtonWidth + kBoxButtonGap);
    const int width = std::clamp(std::max(widest + 48, button_row + 32), 240, kScreenWidth - 8);
    const int height =
        std::min(kBoxMargin * 3 + static_cast<int>(b.lines.size()) * line_height + kBoxButtonHeight,
                 kScreenHeight - 4);
    b.frame = centred_over(parent, width, height);
    b.client = b.frame;
    // run_box destroys the window before it returns, so `b` must not be used after this call.
    // `text` is read once more below, so the caller's buffer has to last as long as the box is
    // open.
    const std::uint16_t answer = run_box(b.handle, WaitKind::MessageBox);
    record({"message_box",
            {{"text", cp932_to_utf8_replacing(text)},
             {"style", std::int64_t{style}},
             {"answer", std::int64_t{answer}}}});
    return answer;
}

// Answers 0 only when no file name is given. A file that can't be opened still brings up the
// screen, with a notice and the path in place of the content, and answers 1.
std::uint16_t System::Impl::help(WindowHandle window, const char* file, std::uint16_t topic) {
    if (file == nullptr || *file == '\0') {
        return 0;
    }
    // A bare name is the tool's own help file beside it.
    std::string path(file);
    if (path.find(':') == std::string::npos && path.front() != '\\') {
        path = std::string(kToolFolder) + path;
    }
    std::string content;
    platform::FileHandle handle = 0;
    const bool found = dos.open(path.c_str(), platform::open_mode::kRead, handle) == 0;
    if (found) {
        char chunk[512];
        std::uint16_t done = 0;
        // Ends at the size limit, at a read error or at a read of no bytes; what was read up to
        // then is shown.
        while (content.size() < kHelpBytesMax && dos.read(handle, chunk, sizeof chunk, done) == 0 &&
               done > 0) {
            content.append(chunk, done);
        }
        dos.close(handle);
    }
    record({"help",
            {{"file", cp932_to_utf8_replacing(path)},
             {"topic", std::int64_t{topic}},
             {"found", found}}});
    const WindowHandle parent = find(window) != nullptr ? window : 0;
    Window& h = add_window(WindowKind::Help, parent);
    h.text = found ? content : platform::to_sjis(u8"ヘルプファイルが見つかりません。\n") + path;
    h.lines = split_lines(h.text);
    h.background = 15;
    h.frame = centred_over(parent, 620, 218);
    h.client = h.frame;
    run_box(h.handle, WaitKind::Help);
    return 1;
}

// Runs one box until it is answered, and may be nested: the previous box and focus are kept in
// locals and put back on the way out. `handle` must name an existing window, as the first lookup
// isn't checked.
std::uint16_t System::Impl::run_box(WindowHandle handle, WaitKind kind) {
    Window* b = find(handle);
    const std::vector<BoxButton> buttons = box_buttons(b->kind, b->style);
    const std::uint16_t negative = buttons.back().result;
    const WindowHandle previous_focus = focus;
    const WindowHandle previous_box = box;
    box = handle;
    focus = handle;
    waits.push_back(kind);
    show_window(handle, true);
    bool quit_seen = false;
    for (;;) {
        // Looked up again on each turn, because the messages handled in modal_turn may have
        // destroyed the window.
        b = find(handle);
        if (b == nullptr || b->answered) {
            break;
        }
        if (abandoned) {
            b->answer = negative;
            b->answered = true;
            break;
        }
        // Given up, it is answered with its negative button above.
        if (modal_turn(quit_seen) == ModalTurn::Quit) {
            b->answer = negative;
            b->answered = true;
            break;
        }
    }
    b = find(handle);
    // The answer is copied before the window is destroyed; a box that vanished unanswered counts
    // as refused.
    const std::uint16_t answer = b != nullptr && b->answered ? b->answer : negative;
    destroy_window(handle);
    box = previous_box;
    waits.pop_back();
    // The earlier focus may have been destroyed while the box was open; then the focus isn't put
    // back.
    if (find(previous_focus) != nullptr) {
        focus = previous_focus;
    }
    if (quit_seen) {
        // A quit met during the box is put back at the head of the queue, so that the loop outside
        // this one meets it next.
        queue.push_front({platform::Message{0, kQuit, 0, 0, 0, 0, 0}, true});
    }
    return answer;
}

// Only marks the box as answered; run_box sees the mark on its next turn and closes the window.
// Keys that arrive after the answer are ignored.
void System::Impl::box_key(std::uint16_t key) {
    Window* b = find(box);
    if (b == nullptr || b->answered) {
        return;
    }
    const std::vector<BoxButton> buttons = box_buttons(b->kind, b->style);
    if (key == 0x0D || key == 0x20) {
        b->answer = buttons.front().result;
        b->answered = true;
    } else if (key == 0x1B) {
        b->answer = buttons.back().result;
        b->answered = true;
    } else if (b->kind == WindowKind::Help) {
        // A line with the arrows, a page with page up and down, the ends
        // with home and end.
        constexpr int kPage = 8; // a screenful, less a line kept in view
        const int last = std::max(0, static_cast<int>(b->lines.size()) - 1);
        int to = b->first_line;
        switch (key) {
        case 0x26:
            to -= 1;
            break;
        case 0x28:
            to += 1;
            break;
        case 0x21:
            to -= kPage;
            break;
        case 0x22:
            to += kPage;
            break;
        case 0x24:
            to = 0;
            break;
        case 0x23:
            to = last;
            break;
        default:
            return;
        }
        b->first_line = std::clamp(to, 0, last);
        invalidate(box, b->frame, true);
    }
}

} // namespace terminal
