# The screen: a full console screen drawn cell by cell, and saving it as PNG.
zorvelt_benchmark(display_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp
    DEPS terminal_display)
