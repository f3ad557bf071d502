// The host's clock through the standard library.
#include <chrono>

long long ticks() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}
