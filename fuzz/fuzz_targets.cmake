# The fuzz targets: fuzz/<name>_fuzz.cpp each, with its corpus in
# fuzz/corpus/<name>/. Built as libFuzzer programs by scripts/fuzz.sh and as
# replay programs, run over the corpus, by the test command. Each links the
# module's pure code, and ZQ_FUZZ_LIBS_<name> besides where it names more.
# ZQ_FUZZ_NATIVE_ONLY names those replayed natively only, not under Wine.
set(ZQ_FUZZ_TARGETS transform_row packers dib_rows containers jpeg tiff_strips)
set(ZQ_FUZZ_LIBS_containers zq_host_containers zq_host_imaging)
set(ZQ_FUZZ_LIBS_jpeg zq_host_containers zq_host_imaging)
# libtiff reads the compressed strips back, as an independent decoder: by
# name, so that the compiler's own folders give a 32-bit build the 32-bit
# library (Debian's libtiff-dev and libtiff-dev:i386). MinGW has none.
set(ZQ_FUZZ_LIBS_tiff_strips zq_host_containers tiff)
set(ZQ_FUZZ_NATIVE_ONLY tiff_strips)
set(ZQ_FUZZ_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/tail_block.cpp)
