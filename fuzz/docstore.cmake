zorvelt_fuzzer(docstore DEPS docstore terminal_dos)
