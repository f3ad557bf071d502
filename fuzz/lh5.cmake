find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_LIBLHASA REQUIRED IMPORTED_TARGET liblhasa)
zorvelt_fuzzer(lzh_headers DEPS lh5 PkgConfig::FUZZ_LIBLHASA)
zorvelt_fuzzer(archives DEPS terminal_programs terminal_dos)
