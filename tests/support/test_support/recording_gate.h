#pragma once
// The one device gate every test that fakes the window system builds on: it
// keeps the order of the services the tool raised and hands each call to
// the test's answer, so the tool meets the same seam in every area's tests.
// An area's stand-in says how it answers (and what else it notes) by
// overriding `answer`; a test with a handful of services sets `on` instead.

#include "platform/gate.h"
#include "platform/service.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace test_support {

class RecordingGate : public platform::DeviceGate {
public:
    using Answer = std::function<std::uint32_t(void* record)>;

    std::uint32_t call(platform::Service id, void* record) final {
        raised.push_back(id);
        const auto found = m_answers.find(id);
        return found != m_answers.end() ? found->second(record) : answer(id, record);
    }

    // Answers service `id` with `reply` from now on, before `answer` is asked.
    void on(platform::Service id, Answer reply) { m_answers[id] = std::move(reply); }

    // How often service `id` was raised.
    std::size_t raised_count(platform::Service id) const {
        std::size_t n = 0;
        for (const platform::Service s : raised) {
            n += s == id ? 1 : 0;
        }
        return n;
    }

    std::vector<platform::Service> raised; // every service, in order

protected:
    // Services no `on` answers; a service nobody answers fails (0).
    virtual std::uint32_t answer(platform::Service id, void* record) {
        static_cast<void>(id);
        static_cast<void>(record);
        return 0;
    }

private:
    std::map<platform::Service, Answer> m_answers;
};

} // namespace test_support
