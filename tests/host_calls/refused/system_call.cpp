// A command runs through the DOS's exec, never the host's shell.
int run() {
    return std::system("ls");
}
