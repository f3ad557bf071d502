zorvelt_fuzzer(fat DEPS terminal_fat)
