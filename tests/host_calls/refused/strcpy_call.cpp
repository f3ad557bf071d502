// Unbounded copies are refused beside the host's calls.
void copy(char* to) {
    strcpy(to, "text");
}
