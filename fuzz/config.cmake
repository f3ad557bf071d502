zorvelt_fuzzer(tool_table DEPS config core terminal_dos)
