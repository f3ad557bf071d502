# The launcher's pre-start synchronisation of every folder of a store.
zorvelt_benchmark(launcher_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/launcher_bench.cpp
    DEPS zorvelt_launcher docstore terminal_dos)
