zorvelt_fuzzer(linkage DEPS shell terminal_dos)
