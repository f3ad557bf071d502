#include "recording_gate.h"

namespace runner_test {

using platform::Service;
namespace args = platform::args;

std::uint32_t RecordingGate::answer(Service id, void* record) {
    Call c;
    c.id = id;
    std::uint32_t answer = 0;
    switch (id) {
    case Service::ClientRect: {
        auto* a = static_cast<args::ClientRect*>(record);
        c.window = a->window;
        *a->rect = client;
        break;
    }
    case Service::GetContext:
        c.window = static_cast<args::GetContext*>(record)->window;
        answer = ++next_context;
        c.context = static_cast<std::uint16_t>(answer);
        break;
    case Service::ReleaseContext: {
        auto* a = static_cast<args::ReleaseContext*>(record);
        c.window = a->window;
        c.context = a->context;
        break;
    }
    case Service::BeginPaint: {
        auto* a = static_cast<args::BeginPaint*>(record);
        c.window = a->window;
        answer = ++next_context;
        c.context = static_cast<std::uint16_t>(answer);
        a->paint->context = c.context;
        break;
    }
    case Service::EndPaint:
        c.window = static_cast<args::EndPaint*>(record)->window;
        break;
    case Service::FillRect: {
        auto* a = static_cast<args::FillRect*>(record);
        c.context = a->context;
        c.rect = *a->rect;
        break;
    }
    case Service::SetDrawColor: {
        auto* a = static_cast<args::SetDrawColor*>(record);
        c.context = a->context;
        c.value = a->colour;
        answer = 0x0A00; // the colour the context had
        break;
    }
    case Service::SetBackgroundColor: {
        auto* a = static_cast<args::SetBackgroundColor*>(record);
        c.context = a->context;
        c.value = a->colour;
        break;
    }
    case Service::SelectObject: {
        auto* a = static_cast<args::SelectObject*>(record);
        c.context = a->context;
        c.value = a->object;
        break;
    }
    case Service::DrawText: {
        auto* a = static_cast<args::DrawText*>(record);
        c.context = a->context;
        c.x = a->x;
        c.y = a->y;
        c.text.assign(a->text, a->count);
        break;
    }
    case Service::Scroll: {
        auto* a = static_cast<args::Scroll*>(record);
        c.window = a->window;
        c.x = a->dx;
        c.value = a->dy;
        c.rect = *a->rect;
        break;
    }
    case Service::Invalidate: {
        auto* a = static_cast<args::Invalidate*>(record);
        c.window = a->window;
        c.value = a->erase;
        if (a->rect != nullptr) {
            c.rect = *a->rect;
        }
        break;
    }
    case Service::Update:
        c.window = static_cast<args::Update*>(record)->window;
        break;
    case Service::GetMessage: {
        auto* a = static_cast<args::GetMessage*>(record);
        if (!script.empty()) {
            *a->message = script.front();
            script.pop_front();
        } else {
            *a->message = platform::Message{};
        }
        c.value = a->message->message;
        answer = a->message->message != 0 ? 1 : 0;
        break;
    }
    case Service::Dispatch: {
        auto* a = static_cast<args::Dispatch*>(record);
        c.window = a->message->window;
        c.value = a->message->message;
        break;
    }
    default:
        break;
    }
    calls.push_back(c);
    return answer;
}

std::vector<Call> RecordingGate::of(Service id) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (c.id == id) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace runner_test
