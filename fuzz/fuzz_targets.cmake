# The fuzz targets: fuzz/<name>_fuzz.cpp each, with its corpus in
# fuzz/corpus/<name>/. Built as libFuzzer programs by scripts/fuzz.sh and as
# replay programs, run over the corpus, by the test command.
set(ZQ_FUZZ_TARGETS transform_row packers dib_rows)
set(ZQ_FUZZ_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/tail_block.cpp)
