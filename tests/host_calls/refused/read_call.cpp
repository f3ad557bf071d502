// The host's files through the POSIX calls.
#include <unistd.h>

long read_file(int file, char* buffer) {
    return read(file, buffer, 1);
}
