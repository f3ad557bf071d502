#pragma once
// The source texts of the user messages and the byte count each takes in
// Shift-JIS, so the table's slot size can be checked when compiling.

#include "core/messages.h"

#include <cstddef>

namespace core::detail {

// Bytes of a UTF-8 text in Shift-JIS: ASCII and half-width katakana take
// one, every other character of the code page two.
constexpr std::size_t sjis_length(const char8_t* text) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; text[i] != u8'\0';) {
        const auto lead = static_cast<unsigned>(text[i]);
        if (lead < 0x80) {
            bytes += 1;
            i += 1;
        } else if ((lead & 0xE0U) == 0xC0U) {
            bytes += 2;
            i += 2;
        } else {
            // Three-byte forms; U+FF61-U+FF9F (EF BD A1 - EF BE 9F) is half-width.
            const auto b1 = static_cast<unsigned>(text[i + 1]);
            const auto b2 = static_cast<unsigned>(text[i + 2]);
            const unsigned cp = ((lead & 0x0FU) << 12) | ((b1 & 0x3FU) << 6) | (b2 & 0x3FU);
            bytes += (cp >= 0xFF61 && cp <= 0xFF9F) ? 1 : 2;
            i += 3;
        }
    }
    return bytes;
}

// The user messages in UTF-8, in the order of their numbers (1 first).
// Trailing full-width spaces pad the last line and belong to the texts.
inline constexpr const char8_t* kMessageTextsUtf8[kMessageCount] = {
    u8"単３形電池残量が少ないため\nカードが使用できません。　\nＡＣ接続あるいは電池交換後\nご利"
    u8"用ください。　　　　　",                                     // 1
    u8"カードがライトプロテクト\nされています。　　　　　",         // 2
    u8"カードが準備されていません。\nカードを挿入してください。　", // 3
    u8"カードのファイル容量が不足し\nました。不要なデータを削除し\nてください。　　　　　　　"
    u8"　", // 4
    u8"本体のファイル容量が不足しま\nした。不要なデータを削除して\nください。　　　　　　　　"
    u8"　",                                                         // 5
    u8"文書名を入力してください。",                                 // 6
    u8"ファイル名を\n入力してください。",                           // 7
    u8"選択された解凍対象ファイルが\nありません。　　　　　　　　", // 8
    u8"選択された圧縮対象ファイルが\nありません。　　　　　　　　", // 9
    u8"テンポラリファイルが作成でき\nません。カードの不要なデータ\nを削除してください。　　　"
    u8"　", // 10
    u8"テンポラリファイルが作成でき\nません。本体の不要なデータを\n削除してください。　　　　"
    u8"　",                                                         // 11
    u8"連携ファイルの読み込みが\n正常に行えませんでした。",         // 12
    u8"連携ファイルが無いため　\nツールを起動できません。",         // 13
    u8"文書が選択されていません。",                                 // 14
    u8"選択されたファイルは　　　　\n圧縮ファイルではありません。", // 15
    u8"解凍先を指定してください。",                                 // 16
    u8"圧縮先を指定してください。",                                 // 17
    u8"LHA.EXEが無いため \n起動できません。　",                     // 18
    u8"ファイルの読み込み／書き込み\nが行えませんでした。　　　　", // 19
    u8"動作に必要なメモリが不足しま\nした。操作を中止し再試行して\nください。　　　　　　　　"
    u8"　", // 20
    u8"動作環境に不整合が発生しまし\nた。リセット操作を行なってく\nださい。　　　　　　　　　"
    u8"　", // 21
    u8"入力ファイルと出力ファイルが\n同じため、処理できません。　\n別のファイル名を指定してくだ"
    u8"\nさい。　　　　　　　　　　　",                             // 22
    u8"同名のファイルが存在します。\n上書きしますか？　　　　　　", // 23
    u8"電子メールへのツールメニュー\nの登録が行えませんでした。　", // 24
    u8"電子メールの文書一覧にツール\nメニューを追加しました。　　\n次回から電子メールのツールメ"
    u8"\nニューから起動してください。",                                                     // 25
    u8"電子メールのツールメニュー\nから[圧縮]／[解凍]メニュー\nを削除しました。　　　　　", // 26
    u8"無効なファイル名です。",                                                             // 27
    u8"圧縮／解凍処理が正常に実行\nできませんでした。　　　　",                             // 28
    u8"フォルダがありません。",                                                             // 29
    u8"文書情報の読み込みに\n失敗しました。　　　",                                         // 30
    u8"文書情報の登録に\n失敗しました。　",                                                 // 31
    u8"ファイル容量不足のため\n文書情報の登録に失敗し\nました。　　　　　　　",             // 32
    u8"このフォルダにはこれ以上の\nファイルを登録できません。",                             // 33
    u8"ファイル名が不正のため\n文書情報の登録に失敗し\nました。　　　　　　　",             // 34
    u8"ファイルが壊れているため\n文書情報の登録に失敗しま\nした。　　　　　　　　　",       // 35
    u8"このフォルダに文書を登録する\nことはできません。　　　　　",                         // 36
    u8"電子メールにツールメニューを\n登録しようとしましたが、登録\n件数が上限に達したため、登録"
    u8"\nできませんでした。　　　　　", // 37
    u8"電子メールにツールメニューを\n登録しようとしましたが、ファ\nイル容量不足のため登録できま"
    u8"\nせんでした。　　　　　　　　", // 38
    u8"圧縮／解凍ツールのモジュール\nの読み込みに失敗しました。　\nモジュールが正しく登録されて"
    u8"\nいるか、ご確認ください。　　", // 39
    u8"ツールを削除できませんでし\nた。登録しているモジュール\nを確認後、再試行してくださ\nい。"
    u8"　　　　　　　　　　　",                                 // 40
    u8"圧縮処理が正常に実行\nできませんでした。　",             // 41
    u8"圧縮／解凍処理が正常に実行\nできませんでした。　　　　", // 42
    u8"　指定されたツールは　\n　扱えません。　　　　",         // 43
    u8"選択されたファイルは\n解凍できません。　　",             // 44
};

// Every text with its NUL fits its slot once in Shift-JIS.
static_assert([] {
    for (const char8_t* text : kMessageTextsUtf8) {
        if (sjis_length(text) + 1 > kMessageSlotBytes) {
            return false;
        }
    }
    return true;
}());

} // namespace core::detail
