# FAT volumes in image files: open/read/close, listing and creating files
# in a folder of 500 on a FAT12 and a FAT16 card image.
zorvelt_benchmark(fat_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fat_bench.cpp
    DEPS terminal_fat)
