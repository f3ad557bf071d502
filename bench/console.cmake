# The console: archiver output through the INT 10h handler into the window.
zorvelt_benchmark(console_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_throughput.cpp
    DEPS runner terminal_system terminal_display terminal_dos)
