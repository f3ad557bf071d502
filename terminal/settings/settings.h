#pragma once
// The settings of one terminal, kept in STORE/terminal.conf: the card's
// state, each drive's simulated capacity and cluster size (or the image
// that is the drive), the clock, the
// power states the system reports and the command interpreter's path.
//
// The file is UTF-8 text of "key = value" lines; "#" starts a comment.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace terminal {

enum class CardState { Ok, Absent, WriteProtected, LowBattery };

std::optional<CardState> parse_card_state(std::string_view text);
std::string_view card_state_name(CardState state);

// A fixed time for the BIOS clock, "YYYY-MM-DD HH:MM:SS". The clock keeps
// a BCD century and year; it takes the dates a DOS file can carry, from
// 1980-01-01 00:00:00 to 2107-12-31 23:59:59, each a real Gregorian date
// (2100 is no leap year). Answers the time, or why `text` is none.
std::optional<std::tm> parse_fixed_clock(std::string_view text, std::string* why = nullptr);

struct DriveGeometry {
    std::uint32_t capacity_bytes = 0;
    std::uint16_t cluster_bytes = 0;
    std::uint16_t bytes_per_sector = 512;
};

struct Settings {
    CardState card = CardState::Ok;
    // Empty: the host clock; else a fixed local time "YYYY-MM-DD HH:MM:SS".
    std::string fixed_clock;
    std::string comspec = "I:\\COMMAND.COM";
    std::uint16_t power_state = 4;    // service 177: 0-2 battery level, 3 none, 4 AC
    std::uint16_t backup_battery = 0; // service 170: 2 or 3 warn
    DriveGeometry drive_a{4U * 1024U * 1024U, 2048, 512};
    DriveGeometry drive_d{8U * 1024U * 1024U, 2048, 512};
    DriveGeometry drive_i{2U * 1024U * 1024U, 2048, 512};
    DriveGeometry drive_j{2U * 1024U * 1024U, 2048, 512};
    std::uint32_t memory_bytes = 384U * 1024U; // the DOS arena for memory blocks
    // A FAT12/FAT16 image that is drive A or D, relative to the store or
    // absolute; empty: the drive's folder. The image's own size and clusters
    // stand in place of the drive's capacity and cluster size.
    std::string drive_a_image;
    std::string drive_d_image;

    const DriveGeometry* drive(char letter) const;
    DriveGeometry* drive(char letter);
    // The image setting of A or D, null for the other drives.
    const std::string* drive_image(char letter) const;
    std::string* drive_image(char letter);
};

struct SettingsResult {
    std::optional<Settings> settings;
    std::string error; // set when `settings` is empty: which line and why
};

// DOS counts a drive's clusters in 16 bits and a cluster holds at most
// 32 KiB, which bounds the capacity a drive can report.
inline constexpr std::uint64_t kLargestDriveBytes = 65535ULL * 32768ULL;

// A drive of `bytes` (512 or more, at most kLargestDriveBytes): clusters of
// 2 KiB as the device's drives have, doubled until the drive counts no more
// than 65535 of them. Empty outside that range.
std::optional<DriveGeometry> geometry_of_capacity(std::uint64_t bytes);

SettingsResult parse_settings(std::string_view text);
SettingsResult load_settings(const std::filesystem::path& file);
std::string format_settings(const Settings& settings);

} // namespace terminal
