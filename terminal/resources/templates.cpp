#include "resources/templates.h"

#include "platform/sjis.h"

#include <array>

namespace terminal {

namespace {

using K = ControlKind;
// Fixed labels carry no id of their own; the tool never asks for them.
constexpr std::uint16_t kLabel = 0xFFFF;

// "圧縮解凍先指定": where a job's result goes. The heading, medium and
// list caption are set by the tool; the list shows the folders.
constexpr ControlTemplate kDestination[] = {
    {0xA8D, K::Text, 10, 3, 420, 18, u8""},
    {0xA8E, K::Text, 10, 30, 260, 18, u8""},
    {0xA8F, K::Text, 10, 52, 260, 18, u8""},
    {0xA90, K::List, 10, 72, 260, 120, u8""},
    {0xA91, K::Button, 286, 72, 144, 28, u8"本体／カード"},
    {1, K::Button, 286, 118, 144, 28, u8"OK"},
    {2, K::Button, 286, 162, 144, 28, u8"キャンセル"},
};

// "ﾌｧｲﾙ名指定": the archive's document title and file name.
constexpr ControlTemplate kFileName[] = {
    {kLabel, K::Text, 10, 3, 440, 18, u8"圧縮ファイル名指定"},
    {kLabel, K::Text, 10, 34, 84, 18, u8"文書名"},
    {0xE76, K::Edit, 100, 31, 254, 22, u8""},
    {kLabel, K::Text, 10, 66, 84, 18, u8"ファイル名"},
    {0xE77, K::Edit, 100, 63, 76, 22, u8""},
    {0xE78, K::Text, 182, 66, 80, 18, u8""},
    {1, K::Button, 100, 108, 100, 28, u8"OK"},
    {2, K::Button, 210, 108, 100, 28, u8"戻る"},
    {0xE75, K::Button, 320, 108, 100, 28, u8"中止"},
};

// "終了ﾒｯｾｰｼﾞ": where the archive went and how large it is.
constexpr ControlTemplate kCompletion[] = {
    {kLabel, K::Text, 10, 6, 420, 18, u8"圧縮ファイルを作成しました。"},
    {kLabel, K::Text, 10, 32, 84, 18, u8"保存先"},
    {0x125D, K::Text, 100, 32, 330, 18, u8""},
    {kLabel, K::Text, 10, 54, 84, 18, u8"文書名"},
    {0x125E, K::Text, 100, 54, 330, 18, u8""},
    {kLabel, K::Text, 10, 76, 84, 18, u8"ファイル名"},
    {0x125F, K::Text, 100, 76, 330, 18, u8""},
    {kLabel, K::Text, 10, 98, 84, 18, u8"サイズ"},
    {0x1260, K::Text, 100, 98, 330, 18, u8""},
    {1, K::Button, 170, 122, 100, 28, u8"OK"},
};

// "単体起動": the tool is in the e-mail tool menu already; keep or remove.
constexpr ControlTemplate kRegistration[] = {
    {kLabel, K::Text, 14, 10, 400, 18, u8"圧縮／解凍ツールは、電子メールの"},
    {kLabel, K::Text, 14, 30, 400, 18, u8"ツールメニューに登録されています。"},
    {kLabel, K::Text, 14, 56, 400, 18, u8"メニューから削除しますか？"},
    {1, K::Button, 70, 90, 120, 28, u8"そのまま"},
    {0x1645, K::Button, 230, 90, 120, 28, u8"削除する"},
};

constexpr std::array kTemplates{
    DialogTemplate{u8"圧縮解凍先指定", 440, 200, kDestination},
    DialogTemplate{u8"ﾌｧｲﾙ名指定", 460, 150, kFileName},
    DialogTemplate{u8"終了ﾒｯｾｰｼﾞ", 440, 156, kCompletion},
    DialogTemplate{u8"単体起動", 420, 130, kRegistration},
};

} // namespace

const DialogTemplate* find_dialog_template(std::string_view sjis_name) {
    for (const DialogTemplate& t : kTemplates) {
        if (platform::sjis(t.name) == sjis_name) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace terminal
