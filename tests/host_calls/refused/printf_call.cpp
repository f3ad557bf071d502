// printf, declared by <string> through the C library, is refused.
int print_text() {
    return printf("text");
}
