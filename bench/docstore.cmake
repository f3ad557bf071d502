# The document store on the terminal's DOS: registering a folder of 500 new
# files by synchronisation, and listing a folder of 500 documents.
zorvelt_benchmark(docstore_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/docstore_bench.cpp
    DEPS docstore terminal_dos)
