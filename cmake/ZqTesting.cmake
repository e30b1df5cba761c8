# zq_add_test(NAME SOURCES ... [LIBS ...] [DEPTH d] [DPI d] [ARGS ...] [NO_GTEST_MAIN] [SERIAL])
# One executable, one ctest entry: under Wine every process start costs, so the
# cases of an executable run in one process. DEPTH asks the Wine wrapper for the
# X screen of that depth (24, 16 or 8; the test command starts them). DPI runs
# the entry at that display scale instead (scripts/wine-dpi: a prefix and a
# large screen of its own, one such entry at a time). SERIAL runs the entry
# alone: tests that move the mouse and click must not have another program's
# windows under the cursor.
find_package(Threads REQUIRED)

function(zq_add_test name)
  cmake_parse_arguments(T "NO_GTEST_MAIN;SERIAL" "DEPTH;DPI" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_NO_GTEST_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  endif()
  zq_add_test_run(${name} ${name} DEPTH "${T_DEPTH}" DPI "${T_DPI}" ARGS ${T_ARGS})
  if(T_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# Another ctest entry for an existing executable, e.g. on another screen depth.
function(zq_add_test_run name exe)
  cmake_parse_arguments(T "" "DEPTH;DPI" "ARGS" ${ARGN})
  set(env "ZQ_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(T_DPI)
    add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/wine-dpi ${T_DPI} $<TARGET_FILE:${exe}> ${T_ARGS})
    list(APPEND env "ZQ_DPI=${T_DPI}")
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK zq_dpi_prefix)
  else()
    add_test(NAME ${name} COMMAND ${exe} ${T_ARGS})
  endif()
  if(T_DEPTH)
    list(APPEND env "ZQ_SCREEN_DEPTH=${T_DEPTH}")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
