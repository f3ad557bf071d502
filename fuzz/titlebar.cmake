zorvelt_fuzzer(time_zone DEPS titlebar terminal_dos)
