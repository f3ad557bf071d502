/*
 * Checks the service table against itself and against the wrappers in platform::svc. The first
 * test walks kServiceTable alone; the other two install a gate, call wrappers and read which
 * services reached it, the last one also what the records held. The installed gate is state that
 * the tests share, so a test puts its own in before the first call and sets it back to null while
 * that local object still exists.
 */
#include "platform/device.h"
#include "platform/service.h"
#include "test_support/recording_gate.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

using platform::Service;

// Every service once: a name of its own, a number of its own that fits the
// call's byte, and the number found back from the table.
TEST(ServiceTable, NamesAndNumbersAreUniqueAndInRange) {
    std::set<std::string_view> names;
    std::set<int> numbers;
    // One pass fills both sets: insert gives false in second for a value already there, so a
    // duplicate name or number fails at its second entry, and the trace tells which number it was.
    for (const platform::ServiceInfo& info : platform::kServiceTable) {
        const int number = platform::service_number(info.id);
        SCOPED_TRACE(number);
        EXPECT_FALSE(info.name.empty());
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_TRUE(numbers.insert(number).second);
        EXPECT_GE(number, 1);
        EXPECT_LE(number, 255);
        EXPECT_EQ(platform::service_name(info.id), info.name);
        EXPECT_EQ(platform::service_from_number(static_cast<std::uint16_t>(number)), info.id);
    }
    // The reverse of the pass above: a number in no entry must give no service, 0 included. For
    // example 7, which has no wrapper row below, has to come back empty and not as a cast enum
    // value.
    for (int n = 0; n < 256; ++n) {
        if (numbers.count(n) == 0) {
            EXPECT_FALSE(platform::service_from_number(static_cast<std::uint16_t>(n)).has_value())
                << n;
        }
    }
}

// A gate that notes which services were raised and touches no record.
class IdGate : public platform::DeviceGate {
public:
    // The zeros and null pointers that the rows pass mean nothing to this gate; whatever the
    // service, the result is 0.
    std::uint32_t call(Service id, void* record) override {
        static_cast<void>(record);
        raised.push_back(id);
        return 0;
    }
    std::vector<Service> raised;
};

// The numbers the terminal's system knows its services by, each with a call
// of the wrapper that must raise it. A wrapper building the wrong record, or
// an enum value that drifted, raises a number other than its row's.
struct WrapperRow {
    // Written as a plain number and not through the enum, since a value taken from the enum would
    // drift with it and the comparison would still hold.
    int number;
    void (*call)();
};

const WrapperRow kWrapperRows[] = {
    {1, [] { platform::svc::dispatch(nullptr); }},
    {2, [] { platform::svc::get_message(nullptr); }},
    {3, [] { platform::svc::post_message(0, 0, 0, 0); }},
    {4, [] { platform::svc::post_quit(); }},
    {5, [] { platform::svc::send_message(0, 0, 0, 0); }},
    {6, [] { platform::svc::create_window(0, nullptr); }},
    {8, [] { platform::svc::default_procedure(0, 0, 0, 0); }},
    {9, [] { platform::svc::destroy_window(0); }},
    {10, [] { platform::svc::register_class(nullptr); }},
    {11, [] { platform::svc::unregister_class(nullptr, 0); }},
    {13, [] { platform::svc::client_rect(0, nullptr); }},
    {16, [] { platform::svc::show_window(0, 0); }},
    {28, [] { platform::svc::focused_window(); }},
    {30, [] { platform::svc::stop_timer(0, 0); }},
    {31, [] { platform::svc::set_focus(0); }},
    {32, [] { platform::svc::start_timer(0, 0, 0); }},
    {39, [] { platform::svc::begin_paint(0, nullptr); }},
    {40, [] { platform::svc::end_paint(0, nullptr); }},
    {41, [] { platform::svc::invalidate(0, nullptr, 0); }},
    {43, [] { platform::svc::update(0); }},
    {44, [] { platform::svc::modal_dialog(0, nullptr, 0, nullptr, 0); }},
    {45, [] { platform::svc::end_dialog(0, 0); }},
    {47, [] { platform::svc::dialog_item(0, 0); }},
    {48, [] { platform::svc::send_to_item(0, 0, 0, 0, 0); }},
    {49, [] { platform::svc::scroll(0, 0, 0, nullptr); }},
    {61, [] { platform::svc::message_box(0, nullptr, 0); }},
    {66, [] { platform::svc::fill_rect(0, nullptr); }},
    {67, [] { platform::svc::make_memory_context(0, 0); }},
    {68, [] { platform::svc::delete_memory_context(0); }},
    {69, [] { platform::svc::get_context(0); }},
    {70, [] { platform::svc::release_context(0, 0); }},
    {71, [] { platform::svc::put_bitmap(0, nullptr); }},
    {72, [] { platform::svc::select_object(0, 0); }},
    {73, [] { platform::svc::set_background_color(0, 0); }},
    {74, [] { platform::svc::set_background_mode(0, 0); }},
    {77, [] { platform::svc::set_draw_color(0, 0); }},
    {81, [] { platform::svc::line_to(0, 0, 0); }},
    {82, [] { platform::svc::move_to(0, 0, 0); }},
    {88, [] { platform::svc::block_copy(0, 0, 0, 0, 0, 0, 0, 0); }},
    {90, [] { platform::svc::bitmap_size(0, 0, 0); }},
    {92, [] { platform::svc::load_bitmap(nullptr, nullptr, nullptr); }},
    {96, [] { platform::svc::draw_text(0, 0, 0, nullptr, 0); }},
    {97, [] { platform::svc::start_application(); }},
    {98, [] { platform::svc::end_application(0); }},
    {99, [] { platform::svc::format_text(nullptr, 0, nullptr, {}); }},
    {102, [] { platform::svc::start_program(nullptr); }},
    {103, [] { platform::svc::help(0, nullptr, 0); }},
    {127, [] { platform::svc::character_input(0, 0, 0); }},
    {128, [] { platform::svc::make_button_bar(0, 0); }},
    {129, [] { platform::svc::drop_button_bar(0); }},
    {130, [] { platform::svc::fill_button_bar(0, nullptr); }},
    {142, [] { platform::svc::message_filter_late(nullptr); }},
    {144, [] { platform::svc::message_filter_early(nullptr); }},
    {158, [] { platform::svc::card_power(0); }},
    {170, [] { platform::svc::backup_battery_state(); }},
    {177, [] { platform::svc::power_state(); }},
    {180, [] { platform::svc::child_run_ended(); }},
    {181, [] { platform::svc::child_run_starting(); }},
};

TEST(ServiceTable, EachWrapperRaisesItsServiceNumber) {
    IdGate gate;
    platform::install_device_gate(&gate);
    // Serves two checks: inserting finds two rows that raise one service, and the loop at the end
    // finds a service that no row raised.
    std::set<Service> covered;
    for (const WrapperRow& row : kWrapperRows) {
        SCOPED_TRACE(row.number);
        // Emptied per row, so that a size of 1 means this one call raised exactly one service;
        // otherwise the second row would already count 2.
        gate.raised.clear();
        row.call();
        ASSERT_EQ(gate.raised.size(), 1U);
        EXPECT_EQ(platform::service_number(gate.raised[0]), row.number);
        EXPECT_TRUE(covered.insert(gate.raised[0]).second) << "two rows raise one service";
    }
    platform::install_device_gate(nullptr);
    // Every service of the table has its wrapper among the rows.
    for (const platform::ServiceInfo& info : platform::kServiceTable) {
        // A set counts 0 or 1, so 0 here means a table entry without a row: a new service needs a
        // row in kWrapperRows as well.
        EXPECT_EQ(covered.count(info.id), 1U) << info.name;
    }
}

TEST(Gate, WrappersRaiseTheirNumberWithTheirRecord) {
    test_support::RecordingGate gate;
    gate.on(Service::CardPower, [](void*) { return 1U; });
    platform::install_device_gate(&gate);
    EXPECT_EQ(platform::svc::card_power(5), 1);
    platform::svc::post_message(1, 0x52C, 0, 0);
    platform::install_device_gate(nullptr);
    // The gate object still exists but is no longer installed, so this call answers 0 instead of
    // the handler's 1 and leaves no trace; hence 2 raised services below, not 3.
    EXPECT_EQ(platform::svc::card_power(5), 0) << "no gate: every service fails";
    ASSERT_EQ(gate.raised.size(), 2U);
    EXPECT_EQ(gate.raised[0], Service::CardPower);
    // raised and calls run in parallel: index 0 is the card_power call with its argument 5, index
    // 1 the post_message call with window 1 and value 0x52C.
    EXPECT_EQ(gate.calls[0].value, 5);
    EXPECT_EQ(gate.raised[1], Service::PostMessage);
    EXPECT_EQ(gate.calls[1].window, 1U);
    EXPECT_EQ(gate.calls[1].value, 0x52C);
}

} // namespace
