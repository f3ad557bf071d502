#include "platform/device.h"
#include "platform/service.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

using platform::Service;

// The numbers the terminal's documentation gives for each service.
TEST(ServiceTable, NumbersAreTheDocumentedOnes) {
    const std::vector<std::pair<Service, int>> documented = {
        {Service::Dispatch, 1},
        {Service::GetMessage, 2},
        {Service::PostMessage, 3},
        {Service::PostQuit, 4},
        {Service::SendMessage, 5},
        {Service::CreateWindow, 6},
        {Service::DefaultProcedure, 8},
        {Service::DestroyWindow, 9},
        {Service::RegisterClass, 10},
        {Service::UnregisterClass, 11},
        {Service::ClientRect, 13},
        {Service::ShowWindow, 16},
        {Service::FocusedWindow, 28},
        {Service::StopTimer, 30},
        {Service::SetFocus, 31},
        {Service::StartTimer, 32},
        {Service::BeginPaint, 39},
        {Service::EndPaint, 40},
        {Service::Invalidate, 41},
        {Service::Update, 43},
        {Service::ModalDialog, 44},
        {Service::EndDialog, 45},
        {Service::DialogItem, 47},
        {Service::SendToItem, 48},
        {Service::Scroll, 49},
        {Service::MessageBox, 61},
        {Service::FillRect, 66},
        {Service::MakeMemoryContext, 67},
        {Service::DeleteMemoryContext, 68},
        {Service::GetContext, 69},
        {Service::ReleaseContext, 70},
        {Service::PutBitmap, 71},
        {Service::SelectObject, 72},
        {Service::SetBackgroundColor, 73},
        {Service::SetBackgroundMode, 74},
        {Service::SetDrawColor, 77},
        {Service::LineTo, 81},
        {Service::MoveTo, 82},
        {Service::BlockCopy, 88},
        {Service::BitmapSize, 90},
        {Service::LoadBitmap, 92},
        {Service::DrawText, 96},
        {Service::StartApplication, 97},
        {Service::EndApplication, 98},
        {Service::FormatText, 99},
        {Service::StartProgram, 102},
        {Service::Help, 103},
        {Service::CharacterInput, 127},
        {Service::MakeButtonBar, 128},
        {Service::DropButtonBar, 129},
        {Service::FillButtonBar, 130},
        {Service::MessageFilterLate, 142},
        {Service::MessageFilterEarly, 144},
        {Service::CardPower, 158},
        {Service::BackupBatteryState, 170},
        {Service::PowerState, 177},
        {Service::ChildRunEnded, 180},
        {Service::ChildRunStarting, 181},
    };
    ASSERT_EQ(documented.size(), platform::kServiceTable.size());
    std::set<int> seen;
    for (const auto& [id, number] : documented) {
        SCOPED_TRACE(number);
        EXPECT_EQ(platform::service_number(id), number);
        EXPECT_FALSE(platform::service_name(id).empty());
        EXPECT_EQ(platform::service_from_number(static_cast<std::uint16_t>(number)), id);
        EXPECT_TRUE(seen.insert(number).second);
    }
    EXPECT_FALSE(platform::service_from_number(7).has_value());
}

// A gate that keeps what reached it, as the terminal's trace does.
class RecordingGate final : public platform::DeviceGate {
public:
    std::uint32_t call(Service id, void* record) override {
        calls.push_back(id);
        if (id == Service::CardPower) {
            card_request = static_cast<platform::args::CardPower*>(record)->request;
            return 1;
        }
        return 0;
    }
    std::vector<Service> calls;
    std::uint16_t card_request = 0;
};

TEST(Gate, WrappersRaiseTheirNumberWithTheirRecord) {
    RecordingGate gate;
    platform::install_device_gate(&gate);
    EXPECT_EQ(platform::svc::card_power(5), 1);
    platform::svc::post_message(1, 0x52C, 0, 0);
    platform::install_device_gate(nullptr);
    EXPECT_EQ(platform::svc::card_power(5), 0) << "no gate: every service fails";
    ASSERT_EQ(gate.calls.size(), 2U);
    EXPECT_EQ(gate.calls[0], Service::CardPower);
    EXPECT_EQ(gate.card_request, 5);
    EXPECT_EQ(gate.calls[1], Service::PostMessage);
}

} // namespace

#include "platform/sjis.h"

namespace {

// Expected bytes from the CP932 code page as Debian's iconv gives them.
TEST(Sjis, ConvertsAsCodePage932) {
    EXPECT_EQ(platform::to_sjis(u8"圧縮"), "\x88\xB3\x8F\x6B");
    EXPECT_EQ(platform::to_sjis(u8"\\ﾍﾙﾌﾟ"), "\x5C\xCD\xD9\xCC\xDF") << "0x5C stays a backslash";
    EXPECT_EQ(platform::to_sjis(u8"　"), "\x81\x40");
    EXPECT_EQ(platform::to_sjis(u8"ソ"), "\x83\x5C") << "trail byte 0x5C";
    EXPECT_EQ(platform::to_sjis(u8"\U0001F600"), "?");
    const char8_t* literal = u8"解凍";
    const char* once = platform::sjis(literal);
    EXPECT_STREQ(once, "\x89\xF0\x93\x80");
    EXPECT_EQ(once, platform::sjis(literal)) << "converted once, same storage";
}

} // namespace
