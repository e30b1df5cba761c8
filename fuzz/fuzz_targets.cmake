# The fuzz targets: fuzz/<name>_fuzz.cpp each, with its corpus in
# fuzz/corpus/<name>/. Built as libFuzzer programs by scripts/fuzz.sh and as
# replay programs, run over the corpus, by the test command. Each links the
# module's pure code, and ZQ_FUZZ_LIBS_<name> besides where it names more.
set(ZQ_FUZZ_TARGETS transform_row packers dib_rows containers jpeg)
set(ZQ_FUZZ_LIBS_containers zq_host_containers zq_host_imaging)
set(ZQ_FUZZ_LIBS_jpeg zq_host_containers zq_host_imaging)
set(ZQ_FUZZ_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/tail_block.cpp)
