# The LH5 compressor against gzip -6 and jlha's lh5; the archiver programs
# on the terminal's DOS against zip -6 and bsdtar. Each reports ratios.
# The comparison with jlha's lh5 needs Debian's jlha-utils (and Java), which
# the tests do not: `apt-get install jlha-utils` before running it.
zorvelt_benchmark(archivers_bench
    SOURCES archivers_bench.cpp archivers_corpora.cpp
    DEPS lh5 terminal_programs terminal_dos)
# Peak memory of LHA.EXE compressing one large file, beside gzip -6's.
zorvelt_benchmark(lha_memory
    SOURCES lha_memory.cpp archivers_corpora.cpp
    DEPS terminal_programs terminal_dos)
