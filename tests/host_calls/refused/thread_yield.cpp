// A thread of the host; the tool runs in one.
#include <thread>

void wait() {
    std::this_thread::yield();
}
