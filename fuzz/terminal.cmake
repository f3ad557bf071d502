zorvelt_fuzzer(settings DEPS terminal_settings)
zorvelt_fuzzer(extract DEPS terminal_programs terminal_dos)
