// The environment is the terminal's to read.
const char* home() {
    return getenv("HOME");
}
