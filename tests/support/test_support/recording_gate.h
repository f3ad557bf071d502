#pragma once
// The one device gate every test that fakes the window system builds on: it
// logs each service the tool raised with the arguments a test compares,
// answers from the scripts a test lined up per service, and hands the rest
// to the area's stand-in (`answer`) or to a test's own reply (`on`).

#include "platform/gate.h"
#include "platform/service.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// One service call and its arguments; fields a service lacks stay 0.
struct Call {
    platform::Service id{};
    std::uint32_t window = 0;   // the window (a message box's owner)
    std::uint32_t instance = 0; // the application's instance
    std::uint32_t bar = 0;      // the button bar
    std::uint32_t context = 0;  // the drawing context, given or answered
    // The service's value: message, style, mode, topic, colour, object,
    // background mode, timer, memory context kind, scroll dy, erase flag,
    // card power request.
    std::int32_t value = 0;
    std::uint32_t wparam = 0;
    std::int16_t x = 0; // position drawn at, or scroll dx
    std::int16_t y = 0;
    std::int32_t width = 0; // a block copied, a bitmap's size
    std::int32_t height = 0;
    std::int16_t source_x = 0; // where a block is copied from
    std::int16_t source_y = 0;
    // A further value: a timer's interval, a bitmap's planes, a copy's
    // raster operation.
    std::uint32_t number = 0;
    platform::Rect rect{};
    // The text, class, template, bitmap, path or help file as given; the
    // text a format call answered.
    std::string text;
    std::string module;            // the module a bitmap is loaded from
    const void* text_at = nullptr; // where a box's text lay: tells shared texts apart
    std::uint32_t answer = 0;
};

class RecordingGate : public platform::DeviceGate {
public:
    using Answer = std::function<std::uint32_t(void* record)>;

    std::uint32_t call(platform::Service id, void* record) final;

    // Answers service `id` with `reply` from now on, before `answer` is asked.
    void on(platform::Service id, Answer reply) { m_answers[id] = std::move(reply); }

    // Lines up the answers the next calls of service `id` take, in order;
    // the area's stand-in asks for them with `scripted`.
    void script(platform::Service id, std::initializer_list<std::uint32_t> answers);
    void script(platform::Service id, std::uint32_t answer) { m_scripts[id].push_back(answer); }
    bool scripted_left(platform::Service id) const;

    // How often service `id` was raised.
    std::size_t raised_count(platform::Service id) const;
    // The calls of service `id` in the log, and how many there are.
    std::vector<Call> calls_of(platform::Service id) const;
    std::size_t count(platform::Service id) const { return calls_of(id).size(); }

    // Forgets what was logged and scripted (the `on` answers stay).
    void clear_log();

    std::vector<platform::Service> raised; // every service, in order
    std::vector<Call> calls;               // the same calls with their arguments

protected:
    // Services no `on` answers; a service nobody answers fails (0).
    virtual std::uint32_t answer(platform::Service id, void* record) {
        static_cast<void>(id);
        static_cast<void>(record);
        return 0;
    }
    // The next scripted answer of service `id`, if one is left.
    std::optional<std::uint32_t> scripted(platform::Service id);

private:
    std::map<platform::Service, Answer> m_answers;
    std::map<platform::Service, std::deque<std::uint32_t>> m_scripts;
};

} // namespace test_support
