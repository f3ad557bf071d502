zorvelt_fuzzer(console DEPS runner)
