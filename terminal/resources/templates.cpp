#include "resources/templates.h"

#include "platform/sjis.h"

#include <array>

namespace terminal {

namespace {

constexpr std::array<DialogTemplate, 0> kTemplates{};

} // namespace

std::span<const DialogTemplate> dialog_templates() {
    return kTemplates;
}

const DialogTemplate* find_dialog_template(std::string_view sjis_name) {
    for (const DialogTemplate& t : kTemplates) {
        if (platform::to_sjis(t.name) == sjis_name) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace terminal
