zorvelt_fuzzer(settings DEPS terminal_settings)
