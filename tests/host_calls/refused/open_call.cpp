// The host's files through the POSIX calls.
#include <fcntl.h>

int open_file() {
    return open("file", O_RDONLY);
}
