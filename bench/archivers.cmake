# The LH5 compressor against gzip -6 and jlha's lh5; the archiver programs
# on the terminal's DOS against zip -6 and bsdtar, LZH extraction of -lh1-
# and -lh7- against lhasa. Each reports ratios. The comparison with jlha's
# lh5, and the -lh7- archives (jlha writes them), need Debian's jlha-utils
# (and Java), which the tests do not: `apt-get install jlha-utils` first.
zorvelt_benchmark(archivers_bench
    SOURCES archivers_bench.cpp archivers_corpora.cpp
    DEPS lh5 terminal_archivers terminal_dos)
# Peak memory of LHA.EXE compressing one large file, beside gzip -6's.
zorvelt_benchmark(lha_memory
    SOURCES lha_memory.cpp archivers_corpora.cpp
    DEPS terminal_archivers terminal_dos)
# The encoder's -lh5- size against the smallest stream the coder finds.
zorvelt_benchmark(lh5_best
    SOURCES lh5_best.cpp archivers_corpora.cpp
    DEPS lh5)
