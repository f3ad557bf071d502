# The DOS layer: open/read/close and find first/next on a folder of 500 files.
zorvelt_benchmark(dos_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dos_bench.cpp
    DEPS terminal_dos)
