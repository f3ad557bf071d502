// The host's clock; the tool reads the terminal's through its BIOS.
#include <ctime>

int hour() {
    const std::time_t now = std::time(nullptr);
    return std::localtime(&now)->tm_hour;
}
