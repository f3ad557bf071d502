/*
 * Assembles the help text in memory, converting each UTF-8 line to Shift-JIS and ending every
 * line, the last included, with CR LF; the text is built afresh on each call.
 */
#include "resources/help.h"

#include "platform/sjis.h"

namespace terminal {

std::string help_file_bytes() {
    static constexpr const char8_t* kLines[] = {
        u8"圧縮／解凍ツールの使い方",
        u8"■圧縮：電子メールの文書一覧で文書を選び、ツールメニューの",
        u8"　［圧縮］を選びます。保存先と名前を指定すると圧縮します。",
        u8"■解凍：圧縮ファイルを選び、ツールメニューの［解凍］を選び",
        u8"　ます。解凍先を指定すると、中のファイルを文書にします。",
        u8"■登録：ツールを単体で起動すると、ツールメニューへの登録と",
        u8"　削除ができます。",
        u8"形式（LZH・ZIP・uuencode）はZORVELT.INIで設定します。",
    };
    std::string out;
    for (const char8_t* line : kLines) {
        out += platform::to_sjis(line);
        out += "\r\n";
    }
    return out;
}

} // namespace terminal
