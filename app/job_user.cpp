/*
 * Plays the person at the terminal for one compress or decompress job. At each wait, plan looks at
 * what is on the screen and returns the steps for it, or none when a job of this kind has no
 * answer. The flags remember what was already tried, so a dialog that comes back is read as a
 * refusal by the tool and cancelled, not answered the same way again. The first refusal is kept
 * and steers the dialogs after it towards their cancel buttons, and the last box text is added to
 * reasons given later. One JobUser therefore serves one job.
 */
#include "job_user.h"

#include "dos_names.h"
#include "messages.h"
#include "run_judgement.h"

#include <algorithm>

namespace app {

namespace {

using terminal::AnswerKind;
using terminal::AnswerStep;

// The tool's dialogs and the controls a job uses.
constexpr std::string_view kDestinationDialog = "圧縮解凍先指定";
// Dialog names are compared exactly after conversion to UTF-8, so the half-width kana here must
// stay half-width.
constexpr std::string_view kFileNameDialog = "ﾌｧｲﾙ名指定";
constexpr std::string_view kCompletionDialog = "終了ﾒｯｾｰｼﾞ";
constexpr std::uint16_t kMediumText = 0xA8E;
constexpr std::uint16_t kFolderList = 0xA90;
constexpr std::uint16_t kSwitchMedium = 0xA91;
constexpr std::uint16_t kOk = 1;
constexpr std::uint16_t kDestinationCancel = 2;
constexpr std::uint16_t kTitleField = 0xE76;
constexpr std::uint16_t kNameField = 0xE77;
constexpr std::uint16_t kFileNameCancel = 0xE75;
// The box buttons.
constexpr std::uint32_t kAnswerOk = 1;
constexpr std::uint32_t kAnswerCancel = 2;
constexpr std::uint32_t kAnswerYes = 6;
constexpr std::uint32_t kAnswerNo = 7;
constexpr std::uint16_t kYesNoStyle = 4;
constexpr std::uint16_t kRetryCancelStyle = 5;
constexpr std::uint32_t kEnter = 0x0D;
// Key waits past the archiver's one: the tool waits on nothing a job asks.
constexpr int kMostKeyWaits = 4;

AnswerStep step(AnswerKind kind, std::uint16_t id = 0, std::string text = {},
                std::uint32_t value = 0) {
    AnswerStep s;
    s.kind = kind;
    s.id = id;
    s.text = std::move(text);
    s.value = value;
    return s;
}

// Names the dialog the steps after it are meant for; every answer to a dialog in this code begins
// with it.
AnswerStep check(std::string_view dialog) {
    return step(AnswerKind::Dialog, 0, std::string(dialog));
}

// The pointer leads into `dialog` and is good no longer than that view. Null means the control is
// absent, and callers must allow for it: no medium text counts as the main unit, no folder list as
// a folder not found.
const terminal::ControlView* control(const terminal::DialogView& dialog, std::uint16_t id) {
    for (const terminal::ControlView& c : dialog.controls) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

bool on_card(const std::string& folder) {
    // Small 'a' counts too, because check_store_folder leaves the drive letter as it was typed. An
    // empty folder counts as the main unit.
    return !folder.empty() && (folder.front() == 'A' || folder.front() == 'a');
}

// "D:\DATA\MAIL" -> "[MAIL]", as the folder list shows it.
std::string list_label(const std::string& folder) {
    // The folder must not end with a backslash, or the label would be "[]" and match no folder.
    const std::size_t slash = folder.find_last_of('\\');
    return "[" + (slash == std::string::npos ? folder : folder.substr(slash + 1)) + "]";
}

// As the tool stores a name: single-byte letters in capitals.
std::string upper_ascii(std::string text) {
    for (char& c : text) {
        // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so this cannot damage them.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

} // namespace

void JobUser::refuse(std::string why) {
    // The first reason wins: later ones are mostly consequences of it, and destination relies on
    // this when it cancels with an empty reason.
    if (m_refusal.empty()) {
        m_refusal = std::move(why);
    }
}

std::vector<AnswerStep> JobUser::plan(const terminal::Desk& desk) {
    switch (desk.waiting_on()) {
    case terminal::WaitKind::MessageBox:
        // The box may be absent although the desk waits on one; no steps are returned then, as for
        // a missing dialog below.
        if (const auto box = desk.message_box()) {
            return message_box(*box);
        }
        return {};
    case terminal::WaitKind::Help:
        return {step(AnswerKind::Answer, 0, {}, kAnswerOk)};
    case terminal::WaitKind::Idle:
        // The key wait after the archiver's run.
        if (++m_key_waits > kMostKeyWaits) {
            // Four key waits are answered with Enter; the fifth gets no steps, so a tool that
            // keeps waiting cannot hold the job in an endless loop.
            return {};
        }
        return {step(AnswerKind::Key, 0, {}, kEnter)};
    case terminal::WaitKind::Dialog:
        break;
    }
    const auto dialog = desk.dialog();
    if (!dialog) {
        return {};
    }
    const std::string name = sjis_to_utf8(dialog->template_name);
    if (name == kDestinationDialog) {
        return destination(*dialog);
    }
    // The file name and completion dialogs belong to compressing. In a decompress job they match
    // nothing and fall through to the empty answer.
    if (name == kFileNameDialog && !m_choice.decompress) {
        return file_name(*dialog);
    }
    if (name == kCompletionDialog && !m_choice.decompress) {
        return {check(kCompletionDialog), step(AnswerKind::Click, kOk)};
    }
    return {};
}

std::vector<AnswerStep> JobUser::destination(const terminal::DialogView& dialog) {
    const auto cancel = [this](std::string why) {
        refuse(std::move(why));
        return std::vector<AnswerStep>{check(kDestinationDialog),
                                       step(AnswerKind::Click, kDestinationCancel)};
    };
    // A reason recorded earlier, for example by a message box, means the job is being abandoned,
    // so the dialog is left without trying anything. The empty text does not replace that reason.
    if (!m_refusal.empty()) {
        return cancel({});
    }
    const terminal::ControlView* medium = control(dialog, kMediumText);
    const bool shows_card = medium != nullptr && sjis_to_utf8(medium->text).ends_with("カード");
    const bool wants_card = on_card(m_choice.folder);
    // One visit to this dialog does one thing. For A:\DATA\MAIL with the main unit shown, the
    // first visit clicks the switch, and the second, now showing the card, selects [MAIL] and
    // clicks OK. If the medium is still wrong after the switch, the job gives up and quotes the
    // last box.
    if (shows_card != wants_card) {
        if (m_switched) {
            return cancel(std::string(wants_card ? tr("the tool did not switch to the card")
                                                 : tr("the tool did not switch to the main unit")) +
                          (m_last_box.empty() ? "" : " (" + m_last_box + ")"));
        }
        m_switched = true;
        return {check(kDestinationDialog), step(AnswerKind::Click, kSwitchMedium)};
    }
    const std::string label = list_label(m_choice.folder);
    const terminal::ControlView* list = control(dialog, kFolderList);
    // The label must match an entry exactly, capitals included, and the search runs after the
    // medium is right because the list is read from the dialog as it stands now.
    const bool listed = list != nullptr && std::any_of(list->items.begin(), list->items.end(),
                                                       [&](const std::string& item) {
                                                           return sjis_to_utf8(item) == label;
                                                       });
    if (!listed) {
        return cancel(fill(tr("there is no folder {} in the store"), {m_choice.folder}));
    }
    // Getting here a second time means OK was clicked with the folder selected and the dialog is
    // on the screen again.
    if (m_folder_chosen) {
        return cancel(fill(tr("the tool did not take the folder {}"), {m_choice.folder}) +
                      (m_last_box.empty() ? "" : " (" + m_last_box + ")"));
    }
    m_folder_chosen = true;
    return {check(kDestinationDialog), step(AnswerKind::Select, kFolderList, label),
            step(AnswerKind::Click, kOk)};
}

std::vector<AnswerStep> JobUser::file_name(const terminal::DialogView& dialog) {
    // The name is offered once. If the dialog returns, or a refusal such as an archive that may
    // not be replaced is already noted, it is cancelled; refuse keeps the earlier reason in that
    // case.
    if (m_names_given || !m_refusal.empty()) {
        refuse(fill(tr("the tool did not take the name {}"), {m_choice.name}) +
               (m_last_box.empty() ? "" : " (" + m_last_box + ")"));
        return {check(kFileNameDialog), step(AnswerKind::Click, kFileNameCancel)};
    }
    m_names_given = true;
    std::vector<AnswerStep> steps{check(kFileNameDialog)};
    const terminal::ControlView* title = control(dialog, kTitleField);
    // A title from the command line is typed over the field. Otherwise the tool's own proposal
    // stays, and the name steps in when the field is there but empty.
    if (!m_choice.title.empty()) {
        steps.push_back(step(AnswerKind::Type, kTitleField, m_choice.title));
    } else if (title != nullptr && title->text.empty()) {
        // A document needs a title: without one proposed, the name is it.
        steps.push_back(step(AnswerKind::Type, kTitleField, m_choice.name));
    }
    steps.push_back(step(AnswerKind::Type, kNameField, m_choice.name));
    steps.push_back(step(AnswerKind::Click, kOk));
    return steps;
}

std::vector<AnswerStep> JobUser::message_box(const terminal::BoxView& box) {
    // Saved before any answer is chosen, because the dialog that comes after the box uses this
    // text to explain why the job stopped.
    m_last_box = one_line(sjis_to_utf8(box.text));
    if (box.style == kYesNoStyle) {
        // The only question a job asks: replace the archive of that name?
        if (m_choice.overwrite) {
            return {step(AnswerKind::Answer, 0, {}, kAnswerYes)};
        }
        // The reason has to be recorded along with the No: it is what makes the next destination
        // or file name dialog cancel instead of going on.
        refuse(fill(tr("an archive of the name {} is in {} already; --overwrite replaces it"),
                    {upper_ascii(m_choice.name), m_choice.folder}));
        return {step(AnswerKind::Answer, 0, {}, kAnswerNo)};
    }
    if (box.style == kRetryCancelStyle) {
        // The card's questions: trying again would only ask again. A job
        // whose folder is on the main unit goes on without the card, as a
        // person would (a write-protected card still gives its documents).
        if (on_card(m_choice.folder)) {
            refuse(fill(tr("the card cannot be used ({})"), {m_last_box}));
        }
        // Cancel is given in both cases; the difference is that a job for the main unit records no
        // refusal, so its next dialogs are answered as usual.
        return {step(AnswerKind::Answer, 0, {}, kAnswerCancel)};
    }
    // Boxes of other styles are acknowledged with OK and set no refusal; if one reported a
    // problem, it shows when the same dialog returns.
    return {step(AnswerKind::Answer, 0, {}, kAnswerOk)};
}

terminal::StepPlanner plan_with(std::shared_ptr<JobUser> user) {
    // The lambda holds its own share of the user, so the flags live as long as the planner, and a
    // caller that keeps a share can still read refusal() after the run.
    return [user](const terminal::Desk& desk) { return user->plan(desk); };
}

} // namespace app
