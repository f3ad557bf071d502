# The DOS layer: open/read/close and find first/next on a folder of 500 files,
# on a host folder and on a FAT16 image.
zorvelt_benchmark(dos_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dos_bench.cpp
    DEPS terminal_dos)
