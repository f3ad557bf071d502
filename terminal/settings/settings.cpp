/*
 * Turns the text of the terminal's settings into a Settings value and back. load_settings fetches
 * the file and hands its text to parse_settings, which starts from a default Settings and
 * overwrites a field for each accepted line, so keys that are absent keep their defaults. The
 * first bad line ends the parse, and the result then carries an error in place of settings. Keys
 * of the drives are routed by letter through the same lookups that format_settings uses when it
 * writes the keys out again. No state is kept between calls.
 */
#include "settings/settings.h"

#include "common/host_file.h"

#include <charconv>
#include <sstream>

namespace terminal {

namespace {

// What the DOS arena may be: enough for the tool's buffers and lists, and no
// more than DOS's conventional memory.
constexpr std::uint32_t kMinMemory = 64U * 1024U;
constexpr std::uint32_t kMaxMemory = 640U * 1024U;
// Handed to read_host_file as the size limit, 65536 bytes.
constexpr std::size_t kMaxSettingsBytes = std::size_t{64} * 1024;

// Answers a view into the caller's text, not a copy, so that text has to outlive the result. A
// carriage return is dropped at the end only, which lets lines ending in CR LF parse like lines
// ending in LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The whole text has to be the number: "12k" stops from_chars before the end and is refused, as
// are an empty text and a value too large for T. For the unsigned fields read here a minus sign is
// refused too.
template <class T>
bool parse_number(std::string_view text, T& out) {
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Keys of the form drive_X_field.
bool set_drive_field(Settings& s, std::string_view key, std::string_view value, bool& known) {
    // `known` tells the caller which error to report: false means the key itself is unknown and
    // the returned value says nothing, true means the returned value judges the setting.
    known = false;
    // In "drive_a_capacity" the letter is key[6], the second underscore key[7] and the field
    // starts at 8. The least size of 9 keeps these indexes in range and the field non-empty.
    if (key.size() < 9 || key.substr(0, 6) != "drive_" || key[7] != '_') {
        return true;
    }
    DriveGeometry* drive = s.drive(key[6]);
    if (drive == nullptr) {
        return true;
    }
    const std::string_view field = key.substr(8);
    known = true;
    if (field == "capacity") {
        return parse_number(value, drive->capacity_bytes);
    }
    if (field == "image") {
        // The system drives stay folders: the terminal's own programs live there.
        std::string* image = s.drive_image(key[6]);
        if (image == nullptr) {
            return false;
        }
        *image = std::string(value);
        return !image->empty() && image->find('\0') == std::string::npos;
    }
    // The field has 16 bits, so parse_number refuses 65536 and above; the largest multiple of 512
    // that passes is 65024.
    if (field == "cluster") {
        return parse_number(value, drive->cluster_bytes) && drive->cluster_bytes >= 512 &&
               drive->cluster_bytes % 512 == 0;
    }
    known = false;
    return true;
}

// Reads exactly `length` digits. from_chars accepts a minus sign for int, so "-5" would otherwise
// pass as a two-character field; this is also why the caller tests hours, minutes and seconds
// against an upper bound only. The caller must have checked that the text reaches `at + length`.
bool clock_field(std::string_view text, std::size_t at, std::size_t length, int& out) {
    const char* first = text.data() + at;
    auto [ptr, ec] = std::from_chars(first, first + length, out);
    return ec == std::errc() && ptr == first + length && *first != '-' && *first != '+';
}

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

std::optional<std::tm> parse_fixed_clock(std::string_view text, std::string* why) {
    auto refuse = [why](std::string reason) -> std::optional<std::tm> {
        if (why != nullptr) {
            *why = std::move(reason);
        }
        return std::nullopt;
    };
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The length is tested first because the separator tests and clock_field index the text
    // without checks of their own.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':' || !clock_field(text, 0, 4, year) ||
        !clock_field(text, 5, 2, month) || !clock_field(text, 8, 2, day) ||
        !clock_field(text, 11, 2, hour) || !clock_field(text, 14, 2, minute) ||
        !clock_field(text, 17, 2, second)) {
        return refuse("expected host or a local time YYYY-MM-DD HH:MM:SS");
    }
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays. For 2100-02-29 is_leap is false, since 2100
    // divides by 100 but not by 400, so the limit stays 28 and the date is refused.
    if (month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && is_leap(year) ? 1 : 0)) {
        return refuse("no such date");
    }
    if (hour > 23 || minute > 59 || second > 59) {
        return refuse("no such time of day");
    }
    if (year < 1980 || year > 2107) {
        return refuse("outside the years the clock holds (1980 to 2107)");
    }
    std::tm out{};
    out.tm_year = year - 1900;
    out.tm_mon = month - 1;
    out.tm_mday = day;
    out.tm_hour = hour;
    out.tm_min = minute;
    out.tm_sec = second;
    // A negative value leaves it to mktime to work out whether daylight saving time applies.
    out.tm_isdst = -1;
    return out;
}

std::optional<CardState> parse_card_state(std::string_view text) {
    if (text == "ok") {
        return CardState::Ok;
    }
    if (text == "absent") {
        return CardState::Absent;
    }
    if (text == "write-protected") {
        return CardState::WriteProtected;
    }
    if (text == "low-battery") {
        return CardState::LowBattery;
    }
    return std::nullopt;
}

std::string_view card_state_name(CardState state) {
    switch (state) {
    case CardState::Ok:
        return "ok";
    case CardState::Absent:
        return "absent";
    case CardState::WriteProtected:
        return "write-protected";
    case CardState::LowBattery:
        return "low-battery";
    }
    // Reached only by a value that is none of the enumerators.
    return "ok";
}

const DriveGeometry* Settings::drive(char letter) const {
    switch (letter) {
    case 'a':
    case 'A':
        return &drive_a;
    case 'd':
    case 'D':
        return &drive_d;
    case 'i':
    case 'I':
        return &drive_i;
    case 'j':
    case 'J':
        return &drive_j;
    default:
        return nullptr;
    }
}

// Works by doubling: 200000000 bytes make 97656 clusters of 2048, too many for 16 bits, and 48828
// of 4096, which fits. At kLargestDriveBytes the loop stops at 32768 with exactly 65535 clusters,
// so the upper bound also keeps the cluster size within its 16-bit field.
std::optional<DriveGeometry> geometry_of_capacity(std::uint64_t bytes) {
    if (bytes < 512 || bytes > kLargestDriveBytes) {
        return std::nullopt;
    }
    std::uint32_t cluster = 2048;
    while (bytes / cluster > 0xFFFF) {
        cluster *= 2;
    }
    return DriveGeometry{static_cast<std::uint32_t>(bytes), static_cast<std::uint16_t>(cluster),
                         512};
}

DriveGeometry* Settings::drive(char letter) {
    // Casting const away is sound here because this overload runs on a non-const Settings, whose
    // members the const lookup merely points to.
    return const_cast<DriveGeometry*>(static_cast<const Settings*>(this)->drive(letter));
}

const std::string* Settings::drive_image(char letter) const {
    switch (letter) {
    case 'a':
    case 'A':
        return &drive_a_image;
    case 'd':
    case 'D':
        return &drive_d_image;
    default:
        return nullptr;
    }
}

std::string* Settings::drive_image(char letter) {
    return const_cast<std::string*>(static_cast<const Settings*>(this)->drive_image(letter));
}

SettingsResult parse_settings(std::string_view text) {
    Settings s;
    int line_number = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        // On a last line without a newline `eol` is npos, and substr then takes all that is left.
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        ++line_number;
        // The comment is cut before the line is split, so a "#" inside a value ends that value;
        // there is no quoting.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        line = trim(line);
        if (line.empty()) {
            continue;
        }
        const std::size_t eq = line.find('=');
        auto fail = [&](std::string_view why) {
            return SettingsResult{std::nullopt,
                                  "line " + std::to_string(line_number) + ": " + std::string(why)};
        };
        if (eq == std::string_view::npos) {
            return fail("expected \"key = value\"");
        }
        // The split is at the first "=", so a value may itself contain one. When a key is
        // repeated, the later line wins.
        const std::string_view key = trim(line.substr(0, eq));
        const std::string_view value = trim(line.substr(eq + 1));
        bool ok = true;
        if (key == "card") {
            const auto state = parse_card_state(value);
            ok = state.has_value();
            if (ok) {
                s.card = *state;
            }
        } else if (key == "clock") {
            // "host" is stored as the empty string, the mark for the host clock; an empty value
            // has the same effect. The other texts are kept as written once parse_fixed_clock
            // accepts them.
            s.fixed_clock = value == "host" ? std::string() : std::string(value);
            std::string why;
            if (!s.fixed_clock.empty() && !parse_fixed_clock(s.fixed_clock, &why)) {
                return fail("bad value for \"clock\" (" + s.fixed_clock + "): " + why);
            }
        } else if (key == "comspec") {
            s.comspec = std::string(value);
            ok = !s.comspec.empty();
        } else if (key == "power") {
            ok = parse_number(value, s.power_state);
        } else if (key == "backup_battery") {
            ok = parse_number(value, s.backup_battery);
        } else if (key == "memory") {
            ok = parse_number(value, s.memory_bytes) && s.memory_bytes >= kMinMemory &&
                 s.memory_bytes <= kMaxMemory;
            if (!ok) {
                return fail("bad value for \"memory\" (from " + std::to_string(kMinMemory) +
                            " to " + std::to_string(kMaxMemory) + " bytes)");
            }
        } else {
            bool known = false;
            ok = set_drive_field(s, key, value, known);
            // Tested before `ok`, because set_drive_field answers true for keys it doesn't know.
            if (!known) {
                return fail("unknown key \"" + std::string(key) + "\"");
            }
        }
        if (!ok) {
            return fail("bad value for \"" + std::string(key) + "\"");
        }
    }
    return SettingsResult{s, {}};
}

SettingsResult load_settings(const std::filesystem::path& file) {
    std::string error;
    const std::optional<std::string> text = read_host_file(file, kMaxSettingsBytes, error);
    if (!text) {
        return SettingsResult{std::nullopt, error};
    }
    SettingsResult result = parse_settings(*text);
    // Parse errors name only the line, so the file is put in front here; a read error is passed on
    // as read_host_file gave it.
    if (!result.settings) {
        result.error = file.string() + ": " + result.error;
    }
    return result;
}

std::string format_settings(const Settings& s) {
    std::ostringstream out;
    out << "# Settings of this terminal (written by zorvelt store init).\n"
        << "# card: ok | absent | write-protected | low-battery\n"
        << "card = " << card_state_name(s.card) << "\n"
        << "# clock: host, or a fixed local time YYYY-MM-DD HH:MM:SS\n"
        << "clock = " << (s.fixed_clock.empty() ? "host" : s.fixed_clock) << "\n"
        << "comspec = " << s.comspec << "\n"
        << "# power state 0-2 battery level, 3 none, 4 AC; backup battery 2 or 3 warns\n"
        << "power = " << s.power_state << "\n"
        << "backup_battery = " << s.backup_battery << "\n"
        << "# bytes of memory for DOS memory blocks\n"
        << "memory = " << s.memory_bytes << "\n"
        << "# drives: capacity in bytes, cluster size in bytes\n";
    for (char letter : {'a', 'd', 'i', 'j'}) {
        const DriveGeometry* d = s.drive(letter);
        out << "drive_" << letter << "_capacity = " << d->capacity_bytes << "\n"
            << "drive_" << letter << "_cluster = " << d->cluster_bytes << "\n";
        // An empty image is left out because parse_settings would refuse "drive_a_image =" when
        // the file is read again.
        if (const std::string* image = s.drive_image(letter); image != nullptr && !image->empty()) {
            out << "# the drive is this FAT image (relative to the store); its own size counts\n"
                << "drive_" << letter << "_image = " << *image << "\n";
        }
    }
    return out.str();
}

} // namespace terminal
