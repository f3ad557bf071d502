/*
 * Holds the service numbers and a table of their names, with lookups in both directions. The enum
 * gives code a typed number, service_number unwraps it, service_name turns it into text, and
 * service_from_number goes from a raw number back to the enum. Both searches walk the same table,
 * so a service takes part in them only if it has a row there. Everything is constexpr and
 * stateless, so no set-up call is needed.
 */
#pragma once
// The device services of the terminal's operating system, each once, by the
// number the gate raises it with. The table below is what the trace output
// and the terminal's dispatcher both use to name a service.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The gate is raised with these values, so an existing one must not change and a new entry needs
// its number written out. They are sparse: 6 is followed by 8, and 11 by 13, so a range check
// cannot tell a known service from an unknown one. Add a row to kServiceTable with a new
// enumerator, because the compiler does not compare the two.
enum class Service : std::uint16_t {
    Dispatch = 1,
    GetMessage = 2,
    PostMessage = 3,
    PostQuit = 4,
    SendMessage = 5,
    CreateWindow = 6,
    DefaultProcedure = 8,
    DestroyWindow = 9,
    RegisterClass = 10,
    UnregisterClass = 11,
    ClientRect = 13,
    ShowWindow = 16,
    FocusedWindow = 28,
    StopTimer = 30,
    SetFocus = 31,
    StartTimer = 32,
    BeginPaint = 39,
    EndPaint = 40,
    Invalidate = 41,
    Update = 43,
    ModalDialog = 44,
    EndDialog = 45,
    DialogItem = 47,
    SendToItem = 48,
    Scroll = 49,
    MessageBox = 61,
    FillRect = 66,
    MakeMemoryContext = 67,
    DeleteMemoryContext = 68,
    GetContext = 69,
    ReleaseContext = 70,
    PutBitmap = 71,
    SelectObject = 72,
    SetBackgroundColor = 73,
    SetBackgroundMode = 74,
    SetDrawColor = 77,
    LineTo = 81,
    MoveTo = 82,
    BlockCopy = 88,
    BitmapSize = 90,
    LoadBitmap = 92,
    DrawText = 96,
    StartApplication = 97,
    EndApplication = 98,
    FormatText = 99,
    StartProgram = 102,
    Help = 103,
    CharacterInput = 127,
    MakeButtonBar = 128,
    DropButtonBar = 129,
    FillButtonBar = 130,
    MessageFilterLate = 142,
    MessageFilterEarly = 144,
    CardPower = 158,
    BackupBatteryState = 170,
    PowerState = 177,
    ChildRunEnded = 180,
    ChildRunStarting = 181,
};

struct ServiceInfo {
    Service id;
    std::string_view name;
};

// The array's length is deduced from its rows, which is why each row spells out ServiceInfo; bare
// braces would leave nothing to deduce from. Row order does not matter to the lookups, but ids
// must stay unique, since a search stops at the first match.
inline constexpr std::array kServiceTable{
    ServiceInfo{Service::Dispatch, "dispatch"},
    ServiceInfo{Service::GetMessage, "get message"},
    ServiceInfo{Service::PostMessage, "post message"},
    ServiceInfo{Service::PostQuit, "post quit"},
    ServiceInfo{Service::SendMessage, "send message"},
    ServiceInfo{Service::CreateWindow, "create window"},
    ServiceInfo{Service::DefaultProcedure, "default procedure"},
    ServiceInfo{Service::DestroyWindow, "destroy window"},
    ServiceInfo{Service::RegisterClass, "register class"},
    ServiceInfo{Service::UnregisterClass, "unregister class"},
    ServiceInfo{Service::ClientRect, "client rectangle"},
    ServiceInfo{Service::ShowWindow, "show window"},
    ServiceInfo{Service::FocusedWindow, "focused window"},
    ServiceInfo{Service::StopTimer, "stop timer"},
    ServiceInfo{Service::SetFocus, "set focus"},
    ServiceInfo{Service::StartTimer, "start timer"},
    ServiceInfo{Service::BeginPaint, "begin paint"},
    ServiceInfo{Service::EndPaint, "end paint"},
    ServiceInfo{Service::Invalidate, "invalidate"},
    ServiceInfo{Service::Update, "update"},
    ServiceInfo{Service::ModalDialog, "modal dialog"},
    ServiceInfo{Service::EndDialog, "end dialog"},
    ServiceInfo{Service::DialogItem, "dialog item"},
    ServiceInfo{Service::SendToItem, "send to item"},
    ServiceInfo{Service::Scroll, "scroll"},
    ServiceInfo{Service::MessageBox, "message box"},
    ServiceInfo{Service::FillRect, "fill rectangle"},
    ServiceInfo{Service::MakeMemoryContext, "make memory context"},
    ServiceInfo{Service::DeleteMemoryContext, "delete memory context"},
    ServiceInfo{Service::GetContext, "get context"},
    ServiceInfo{Service::ReleaseContext, "release context"},
    ServiceInfo{Service::PutBitmap, "put bitmap"},
    ServiceInfo{Service::SelectObject, "select object"},
    ServiceInfo{Service::SetBackgroundColor, "set background colour"},
    ServiceInfo{Service::SetBackgroundMode, "set background mode"},
    ServiceInfo{Service::SetDrawColor, "set drawing colour"},
    ServiceInfo{Service::LineTo, "line to"},
    ServiceInfo{Service::MoveTo, "move to"},
    ServiceInfo{Service::BlockCopy, "block copy"},
    ServiceInfo{Service::BitmapSize, "bitmap size"},
    ServiceInfo{Service::LoadBitmap, "load bitmap"},
    ServiceInfo{Service::DrawText, "draw text"},
    ServiceInfo{Service::StartApplication, "start application"},
    ServiceInfo{Service::EndApplication, "end application"},
    ServiceInfo{Service::FormatText, "format text"},
    ServiceInfo{Service::StartProgram, "start program"},
    ServiceInfo{Service::Help, "help"},
    ServiceInfo{Service::CharacterInput, "character input"},
    ServiceInfo{Service::MakeButtonBar, "make button bar"},
    ServiceInfo{Service::DropButtonBar, "drop button bar"},
    ServiceInfo{Service::FillButtonBar, "fill button bar"},
    ServiceInfo{Service::MessageFilterLate, "message filter (late)"},
    ServiceInfo{Service::MessageFilterEarly, "message filter (early)"},
    ServiceInfo{Service::CardPower, "card power"},
    ServiceInfo{Service::BackupBatteryState, "backup battery state"},
    ServiceInfo{Service::PowerState, "power state"},
    ServiceInfo{Service::ChildRunEnded, "child run ended"},
    ServiceInfo{Service::ChildRunStarting, "child run starting"},
};

// The enum is scoped and does not convert to an integer by itself, hence the cast: Service::Help
// gives 103.
constexpr std::uint16_t service_number(Service id) {
    return static_cast<std::uint16_t>(id);
}

// The name of a service, or an empty view for a number the table lacks.
constexpr std::string_view service_name(Service id) {
    for (const ServiceInfo& info : kServiceTable) {
        if (info.id == id) {
            return info.name;
        }
    }
    // Reached for a value cast from a number with no row, such as 12; callers can test the view
    // with empty().
    return {};
}

// Use this and not a cast for a raw number: a cast of 7 compiles and yields a Service with no
// name, while this scan answers nullopt. For 10 it returns Service::RegisterClass.
constexpr std::optional<Service> service_from_number(std::uint16_t number) {
    for (const ServiceInfo& info : kServiceTable) {
        if (service_number(info.id) == number) {
            return info.id;
        }
    }
    return std::nullopt;
}

} // namespace platform
