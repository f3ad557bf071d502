// The host's standard output.
#include <iostream>

void say() {
    std::cout << "text";
}
