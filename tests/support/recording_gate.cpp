/*
 * Stands in for the window system: call() receives a service id with its argument record, logs it,
 * finds an answer and returns it. The log entry is filled in two steps, from the arguments before
 * the answer and from the record again after it, because some services hand their results back
 * there. A handler stored for the service answers first, and the virtual answer() does otherwise.
 * Scripted answers wait in one queue per service, and call() doesn't look at them: an answer has
 * to fetch them through scripted().
 */
#include "test_support/recording_gate.h"

#include "platform/service_args.h"

#include <algorithm>

namespace test_support {

namespace {

using platform::Service;
namespace args = platform::args;

// Nothing checks the cast: the service id alone tells which record the pointer leads to, so each
// case has to name the type that goes with its id.
template <typename Record>
const Record& as(const void* record) {
    return *static_cast<const Record*>(record);
}

std::string text_of(const char* text) {
    // A std::string can't be made from a null pointer, so null becomes an empty text. The copy
    // also keeps the log readable after the tool's buffer has changed.
    return text != nullptr ? std::string(text) : std::string();
}

platform::Rect rect_of(const platform::Rect* rect) {
    return rect != nullptr ? *rect : platform::Rect{};
}

// The arguments as the tool gave them, before the call is answered.
Call arguments(Service id, const void* record) {
    // One Call type serves all services, so its fields are shared out afresh in each case: value
    // is a mode, a message, a style, a timer or a colour depending on the id. Fields a case
    // doesn't set keep their defaults.
    Call c;
    c.id = id;
    switch (id) {
    case Service::RegisterClass: {
        const auto& a = as<args::RegisterClass>(record);
        // The class record is reached through a second pointer; when that is null, just the id is
        // logged.
        if (a.record != nullptr) {
            c.instance = a.record->instance;
            c.text = text_of(a.record->class_name);
        }
        break;
    }
    case Service::UnregisterClass: {
        const auto& a = as<args::UnregisterClass>(record);
        c.instance = a.instance;
        c.text = text_of(a.class_name);
        break;
    }
    case Service::CreateWindow: {
        const auto& a = as<args::CreateWindow>(record);
        c.instance = a.instance;
        c.text = text_of(a.class_name);
        break;
    }
    case Service::EndApplication:
        c.instance = as<args::EndApplication>(record).instance;
        break;
    case Service::DestroyWindow:
        c.window = as<args::DestroyWindow>(record).window;
        break;
    case Service::ShowWindow: {
        const auto& a = as<args::ShowWindow>(record);
        c.window = a.window;
        c.value = a.mode;
        break;
    }
    case Service::PostMessage: {
        const auto& a = as<args::PostMessage>(record);
        c.window = a.window;
        // The message number goes into value, as it does for Dispatch and DefaultProcedure, so a
        // test can look for a message in the same field whichever way it travelled.
        c.value = a.message;
        c.wparam = a.wparam;
        break;
    }
    case Service::Dispatch: {
        const auto& a = as<args::Dispatch>(record);
        if (a.message != nullptr) {
            c.window = a.message->window;
            c.value = a.message->message;
            c.wparam = a.message->wparam;
        }
        break;
    }
    case Service::DefaultProcedure: {
        const auto& a = as<args::DefaultProcedure>(record);
        c.window = a.window;
        c.value = a.message;
        c.wparam = a.wparam;
        break;
    }
    case Service::MessageBox: {
        const auto& a = as<args::MessageBox>(record);
        c.window = a.owner;
        c.value = a.style;
        c.text = text_of(a.text);
        // The address is logged beside the copied text, so a test can tell which buffer was
        // passed. It is for comparing; the buffer may have changed or gone by the time the log is
        // read.
        c.text_at = a.text;
        break;
    }
    case Service::ModalDialog:
        c.text = text_of(as<args::ModalDialog>(record).template_name);
        break;
    case Service::LoadBitmap: {
        const auto& a = as<args::LoadBitmap>(record);
        c.text = text_of(a.name);
        c.module = text_of(a.module);
        break;
    }
    case Service::BitmapSize: {
        const auto& a = as<args::BitmapSize>(record);
        c.width = a.width;
        c.height = a.height;
        c.number = a.planes;
        break;
    }
    case Service::StartTimer: {
        const auto& a = as<args::StartTimer>(record);
        c.window = a.window;
        c.value = a.timer;
        // The interval goes into number because value already holds the timer, as it does for
        // StopTimer.
        c.number = a.interval_ms;
        break;
    }
    case Service::StopTimer: {
        const auto& a = as<args::StopTimer>(record);
        c.window = a.window;
        c.value = a.timer;
        break;
    }
    case Service::MakeMemoryContext: {
        const auto& a = as<args::MakeMemoryContext>(record);
        c.window = a.window;
        c.value = a.kind;
        break;
    }
    case Service::SetBackgroundMode: {
        const auto& a = as<args::SetBackgroundMode>(record);
        c.context = a.context;
        c.value = a.mode;
        break;
    }
    case Service::MoveTo: {
        const auto& a = as<args::MoveTo>(record);
        c.context = a.context;
        c.x = a.x;
        c.y = a.y;
        break;
    }
    case Service::LineTo: {
        const auto& a = as<args::LineTo>(record);
        c.context = a.context;
        c.x = a.x;
        c.y = a.y;
        break;
    }
    case Service::BlockCopy: {
        const auto& a = as<args::BlockCopy>(record);
        // The context logged is the one copied to.
        c.context = a.target;
        c.x = a.x;
        c.y = a.y;
        c.width = a.width;
        c.height = a.height;
        c.source_x = a.source_x;
        c.source_y = a.source_y;
        // Joins the two halves of the operation: 0x00CC and 0x0020 give 0x00CC0020. The cast comes
        // before the shift so that the high half is moved as an unsigned 32-bit value.
        c.number = static_cast<std::uint32_t>(a.operation_high) << 16 | a.operation_low;
        break;
    }
    case Service::MakeButtonBar: {
        const auto& a = as<args::MakeButtonBar>(record);
        c.instance = a.instance;
        c.window = a.window;
        break;
    }
    case Service::DropButtonBar:
        c.bar = as<args::DropButtonBar>(record).bar;
        break;
    case Service::FillButtonBar:
        c.bar = as<args::FillButtonBar>(record).bar;
        break;
    case Service::StartProgram:
        c.text = text_of(as<args::StartProgram>(record).path);
        break;
    case Service::Help: {
        const auto& a = as<args::Help>(record);
        c.window = a.window;
        c.value = a.topic;
        c.text = text_of(a.file);
        break;
    }
    case Service::CardPower:
        c.value = as<args::CardPower>(record).request;
        break;
    case Service::ClientRect:
        c.window = as<args::ClientRect>(record).window;
        break;
    case Service::GetContext:
        c.window = as<args::GetContext>(record).window;
        break;
    case Service::ReleaseContext: {
        const auto& a = as<args::ReleaseContext>(record);
        c.window = a.window;
        c.context = a.context;
        break;
    }
    case Service::BeginPaint:
        c.window = as<args::BeginPaint>(record).window;
        break;
    case Service::EndPaint:
        c.window = as<args::EndPaint>(record).window;
        break;
    case Service::FillRect: {
        const auto& a = as<args::FillRect>(record);
        c.context = a.context;
        c.rect = rect_of(a.rect);
        break;
    }
    case Service::SetDrawColor: {
        const auto& a = as<args::SetDrawColor>(record);
        c.context = a.context;
        c.value = a.colour;
        break;
    }
    case Service::SetBackgroundColor: {
        const auto& a = as<args::SetBackgroundColor>(record);
        c.context = a.context;
        c.value = a.colour;
        break;
    }
    case Service::SelectObject: {
        const auto& a = as<args::SelectObject>(record);
        c.context = a.context;
        c.value = a.object;
        break;
    }
    case Service::DrawText: {
        const auto& a = as<args::DrawText>(record);
        c.context = a.context;
        c.x = a.x;
        c.y = a.y;
        if (a.text != nullptr) {
            // The length comes from the count, so the text needs no NUL at its end and anything
            // after the count is left out.
            c.text.assign(a.text, a.count);
        }
        break;
    }
    case Service::Scroll: {
        const auto& a = as<args::Scroll>(record);
        c.window = a.window;
        c.x = a.dx;
        // The vertical distance is in value, not in y; just the horizontal one is in x.
        c.value = a.dy;
        c.rect = rect_of(a.rect);
        break;
    }
    case Service::Invalidate: {
        const auto& a = as<args::Invalidate>(record);
        c.window = a.window;
        c.value = a.erase;
        if (a.rect != nullptr) {
            c.rect = rect_of(a.rect);
        }
        break;
    }
    case Service::Update:
        c.window = as<args::Update>(record).window;
        break;
    // Other services are logged by id alone. FormatText and GetMessage are among them, as what
    // matters about them is known after the answer and is added by results().
    default:
        break;
    }
    return c;
}

// What the answer put into the record: the context handed out, the message
// fetched, the text formatted (its length is the answer).
void results(Call& c, const void* record) {
    switch (c.id) {
    case Service::FormatText: {
        const auto& a = as<args::FormatText>(record);
        if (a.buffer != nullptr && a.capacity > 0) {
            // The answer is the text's length, but it is held to the capacity less one so that a
            // larger answer can't make the copy run past the buffer: with a capacity of 16, an
            // answer of 40 copies 15 characters. The test for a capacity above 0 keeps the
            // subtraction from wrapping.
            c.text.assign(a.buffer, std::min<std::size_t>(c.answer, a.capacity - 1));
        }
        break;
    }
    case Service::GetContext:
    case Service::BeginPaint:
    case Service::MakeMemoryContext:
        // For these services the answer is itself the context, so later drawing calls can be
        // matched to it.
        c.context = c.answer;
        break;
    case Service::GetMessage: {
        // The tool passes an empty message to be filled, so its fields mean something just after
        // the answer has run.
        const platform::Message* m = as<args::GetMessage>(record).message;
        if (m != nullptr) {
            c.window = m->window;
            c.value = m->message;
            c.wparam = m->wparam;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

std::uint32_t RecordingGate::call(Service id, void* record) {
    raised.push_back(id);
    // The call takes its place before it is answered: an answer that runs a
    // window procedure logs the calls it makes after this one.
    const std::size_t at = calls.size();
    calls.push_back(arguments(id, record));
    // A handler found here replaces answer() entirely, so a script that answer() would have read
    // stays unused.
    const auto found = m_answers.find(id);
    const std::uint32_t result =
        found != m_answers.end() ? found->second(record) : answer(id, record);
    // The entry is reached by index, not by a reference kept from before: calls made during the
    // answer also add to the vector and may move its entries.
    calls[at].answer = result;
    // Comes after the answer is stored, since results() reads it from the entry.
    results(calls[at], record);
    return result;
}

void RecordingGate::script(Service id, std::initializer_list<std::uint32_t> answers) {
    // New answers go behind those still waiting, so scripting Retry and then Cancel in two calls
    // gives Retry first.
    m_scripts[id].insert(m_scripts[id].end(), answers.begin(), answers.end());
}

bool RecordingGate::scripted_left(Service id) const {
    // Uses find because the subscript would add an empty queue, which a const method can't do.
    const auto found = m_scripts.find(id);
    return found != m_scripts.end() && !found->second.empty();
}

// Hands out the next answer, once. The empty optional means nothing is left, which keeps that
// apart from a scripted answer of 0.
std::optional<std::uint32_t> RecordingGate::scripted(Service id) {
    const auto found = m_scripts.find(id);
    if (found == m_scripts.end() || found->second.empty()) {
        return std::nullopt;
    }
    // Copied before the pop, which destroys the front element.
    const std::uint32_t next = found->second.front();
    found->second.pop_front();
    return next;
}

// Also counts calls raised from inside an answer, since each goes through call().
std::size_t RecordingGate::raised_count(Service id) const {
    std::size_t n = 0;
    for (const Service s : raised) {
        n += s == id ? 1 : 0;
    }
    return n;
}

// Returns copies, so the result stays usable after clear_log. A call that is still being answered
// is included, without its answer.
std::vector<Call> RecordingGate::calls_of(Service id) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (c.id == id) {
            out.push_back(c);
        }
    }
    return out;
}

// Drops scripted answers that were never used along with the log, so a test has to script again
// afterwards. Handlers in m_answers stay.
void RecordingGate::clear_log() {
    raised.clear();
    calls.clear();
    m_scripts.clear();
}

} // namespace test_support
