zorvelt_fuzzer(tool_table DEPS config shell_state terminal_dos)
