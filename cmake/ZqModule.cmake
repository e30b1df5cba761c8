# The module's sources are collected from the subsystem folders into two lists:
# PURE sources have no Windows dependency and also build natively (under the
# sanitizers); WIN sources need the Windows API; DLL sources go into the DLL
# alone (its entry point); RC are resource scripts. zq_define_module_targets()
# turns them into:
#   zq_pure        static library of the pure sources (native and Windows)
#   zq_mono_core   static library of the whole module, for tests (Windows)
#   zq_mono_tally  the same with every resource call counted, for leak tests
#   ZQ_MONO        the DLL (Windows)
set(ZQ_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set_property(GLOBAL PROPERTY ZQ_PURE_SOURCES "")
set_property(GLOBAL PROPERTY ZQ_WIN_SOURCES "")
set_property(GLOBAL PROPERTY ZQ_RESOURCE_SCRIPTS "")
set_property(GLOBAL PROPERTY ZQ_DLL_SOURCES "")

function(zq_module_sources kind)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    if(kind STREQUAL "PURE")
      set_property(GLOBAL APPEND PROPERTY ZQ_PURE_SOURCES ${path})
    elseif(kind STREQUAL "WIN")
      set_property(GLOBAL APPEND PROPERTY ZQ_WIN_SOURCES ${path})
    elseif(kind STREQUAL "DLL")
      set_property(GLOBAL APPEND PROPERTY ZQ_DLL_SOURCES ${path})
    elseif(kind STREQUAL "RC")
      set_property(GLOBAL APPEND PROPERTY ZQ_RESOURCE_SCRIPTS ${path})
    else()
      message(FATAL_ERROR "zq_module_sources: unknown kind ${kind}")
    endif()
  endforeach()
endfunction()

# The AVX2 tint loops keep more values live than the eight vector registers of
# the 32-bit build hold; GCC, scheduling before register allocation with an
# eye on register pressure, spills far less there (measured under Wine: about
# 5% off the hue tint). Source properties hold for the targets of one folder,
# so each folder that builds the colour engine calls this first.
function(zq_colour_kernel_options)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${CMAKE_SOURCE_DIR}/colour/row_kernels_avx2.cpp
                                PROPERTIES COMPILE_OPTIONS "-fschedule-insns;-fsched-pressure")
  endif()
endfunction()

function(zq_define_module_targets)
  get_property(pure GLOBAL PROPERTY ZQ_PURE_SOURCES)
  get_property(win GLOBAL PROPERTY ZQ_WIN_SOURCES)
  get_property(rc GLOBAL PROPERTY ZQ_RESOURCE_SCRIPTS)
  get_property(dll GLOBAL PROPERTY ZQ_DLL_SOURCES)
  set(ZQ_RESOURCE_SCRIPTS ${rc} PARENT_SCOPE)

  add_library(zq_pure STATIC ${pure})
  target_include_directories(zq_pure PUBLIC ${ZQ_ROOT})

  if(NOT WIN32)
    return()
  endif()

  add_library(zq_mono_objects OBJECT ${win})
  target_include_directories(zq_mono_objects PUBLIC ${ZQ_ROOT})

  set(system_libs user32 gdi32 kernel32)
  add_library(zq_mono_core STATIC $<TARGET_OBJECTS:zq_mono_objects>)
  target_include_directories(zq_mono_core PUBLIC ${ZQ_ROOT})
  target_link_libraries(zq_mono_core PUBLIC zq_pure ${system_libs})

  # Same code with GDI, device-context and global-memory calls routed through
  # counters (tests/support/tally.h), so that tests can prove nothing leaks.
  add_library(zq_tally_counters STATIC ${ZQ_ROOT}/tests/support/tally.cpp)
  target_include_directories(zq_tally_counters PUBLIC ${ZQ_ROOT})
  target_link_libraries(zq_tally_counters PUBLIC ${system_libs})
  add_library(zq_mono_tally STATIC ${win})
  target_include_directories(zq_mono_tally PUBLIC ${ZQ_ROOT})
  target_compile_options(zq_mono_tally PRIVATE -include ${ZQ_ROOT}/tests/support/tally_hooks.h)
  target_link_libraries(zq_mono_tally PUBLIC zq_pure zq_tally_counters ${system_libs})

  add_library(ZQ_MONO SHARED $<TARGET_OBJECTS:zq_mono_objects> ${dll} ${rc}
              ${ZQ_ROOT}/plugin/zq_mono.def)
  target_link_libraries(ZQ_MONO PRIVATE zq_pure ${system_libs})
  set_target_properties(ZQ_MONO PROPERTIES PREFIX "" OUTPUT_NAME ZQ_MONO SUFFIX ".dll"
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # The module's own entry point runs the C runtime's start-up itself.
  target_link_options(ZQ_MONO PRIVATE -Wl,--entry,__DllMainCRTStartup@12
                      -Wl,--enable-stdcall-fixup)
endfunction()
