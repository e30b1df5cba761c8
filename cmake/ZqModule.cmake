# The module is built in layers, one static library a subsystem folder, each
# linking only the layers below it that its code uses:
#   zq_colour    colour engine
#   zq_settings  settings file                      uses colour
#   zq_dib       bitmaps, global memory blocks      uses colour
#   zq_screen    dither, packers, row blitter
#   zq_plugin    the filter run and its context     uses colour, dib
#   zq_dialog    the settings dialog and preview    uses colour, dib, screen, plugin
#   zq_entry     the exported entry points          uses plugin, dialog, settings, screen
# The native build has only the Windows-free ones: colour, and dib and screen
# with their Windows-free sources.
# zq_define_module_targets() then makes:
#   ZQ_MONO        the DLL: zq_entry, its own entry point and the resource scripts
#   zq_mono_core   the whole module (zq_entry and all below it), for tests (Windows)
#   zq_mono_tally  the same with every resource call counted, for leak tests
#   zq_pure        the layers' Windows-free code (colour, dib rows, dither), for tests
get_filename_component(ZQ_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set_property(GLOBAL PROPERTY ZQ_RESOURCE_SCRIPTS "")
set_property(GLOBAL PROPERTY ZQ_DLL_SOURCES "")

# zq_layer(NAME [PURE sources...] [WIN sources...] [USES layers...] [HEADERS layers...] [SYSTEM libraries...]
#          [NO_TALLY])
# PURE sources have no Windows dependency and also build natively (under the
# sanitizers); WIN sources need the Windows API and build only for Windows.
# USES names every layer whose headers the folder's code includes: a quoted
# include of another folder's header whose layer is not named stops the
# configuration, so that a layer cannot come to lean on one above it unseen.
# HEADERS names layers whose headers only are included, never their code: the
# host takes the module's interface from plugin/ but drives the DLL itself.
# A folder's layer is named after its path from the top: colour/ is zq_colour,
# host/containers/ is zq_host_containers.
# In the Windows build a layer with WIN sources has a twin NAME_tally, the same
# code with GDI, device-context and global-memory calls routed through counters
# (tests/support/tally.h), built on the twins of what it uses; NO_TALLY leaves
# it out (the host's layers, which the leak tests do not count).
function(zq_layer name)
  cmake_parse_arguments(L "NO_TALLY" "" "PURE;WIN;USES;HEADERS;SYSTEM" ${ARGN})
  set(sources ${L_PURE})
  if(WIN32)
    list(APPEND sources ${L_WIN})
  endif()
  zq_check_layer_includes(${name} "${L_USES};${L_HEADERS}" ${L_PURE} ${L_WIN})
  if(NOT sources)
    return()  # a layer of the Windows build only
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ZQ_ROOT})
  # A layer of the Windows build only, used by this one's Windows sources, is
  # not there in the native build.
  foreach(used ${L_USES})
    target_link_libraries(${name} PUBLIC $<TARGET_NAME_IF_EXISTS:${used}>)
  endforeach()
  if(NOT WIN32 OR NOT L_WIN)
    return()
  endif()
  target_link_libraries(${name} PUBLIC ${L_SYSTEM})
  if(L_NO_TALLY)
    return()
  endif()

  add_library(${name}_tally STATIC ${sources})
  target_include_directories(${name}_tally PUBLIC ${ZQ_ROOT})
  target_compile_options(${name}_tally PRIVATE -include ${ZQ_ROOT}/tests/support/tally_hooks.h)
  foreach(used ${L_USES})
    target_link_libraries(${name}_tally PUBLIC $<IF:$<TARGET_EXISTS:${used}_tally>,${used}_tally,${used}>)
  endforeach()
  target_link_libraries(${name}_tally PUBLIC zq_tally_counters ${L_SYSTEM})
endfunction()

# The folders whose headers the sources and the folder's own headers include
# must be the layer's own or those of the layers it uses: an include of
# "host/containers/exif.h" is one of zq_host_containers.
function(zq_check_layer_includes name uses)
  file(RELATIVE_PATH own ${ZQ_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(file ${ARGN} ${headers})
    get_filename_component(path ${file} ABSOLUTE)
    get_filename_component(shown ${file} NAME)
    file(STRINGS ${path} includes REGEX "^#include \"[a-z0-9_/]+/[A-Za-z0-9_.]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z0-9_/]+)/[A-Za-z0-9_.]+\".*" "\\1" folder "${line}")
      string(REPLACE "/" "_" layer "zq_${folder}")
      if(NOT folder STREQUAL own AND NOT layer IN_LIST uses)
        message(FATAL_ERROR "${own}/${shown}: ${line}: ${name} does not use ${layer}")
      endif()
    endforeach()
  endforeach()
endfunction()

# The DLL's own sources (DLL: its entry point) and resource scripts (RC), which
# no static library can carry.
function(zq_module_sources kind)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    if(kind STREQUAL "DLL")
      set_property(GLOBAL APPEND PROPERTY ZQ_DLL_SOURCES ${path})
    elseif(kind STREQUAL "RC")
      set_property(GLOBAL APPEND PROPERTY ZQ_RESOURCE_SCRIPTS ${path})
    else()
      message(FATAL_ERROR "zq_module_sources: unknown kind ${kind} (code goes into a zq_layer)")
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
  get_property(rc GLOBAL PROPERTY ZQ_RESOURCE_SCRIPTS)
  get_property(dll GLOBAL PROPERTY ZQ_DLL_SOURCES)
  set(ZQ_RESOURCE_SCRIPTS ${rc} PARENT_SCOPE)

  add_library(zq_pure INTERFACE)
  target_link_libraries(zq_pure INTERFACE zq_colour zq_dib zq_screen)

  if(NOT WIN32)
    return()
  endif()

  set(system_libs user32 gdi32 kernel32)
  add_library(zq_mono_core INTERFACE)
  target_link_libraries(zq_mono_core INTERFACE zq_entry)

  # The counters the tally twins of the layers call.
  add_library(zq_tally_counters STATIC ${ZQ_ROOT}/tests/support/tally.cpp)
  target_include_directories(zq_tally_counters PUBLIC ${ZQ_ROOT})
  target_link_libraries(zq_tally_counters PUBLIC ${system_libs})
  add_library(zq_mono_tally INTERFACE)
  target_link_libraries(zq_mono_tally INTERFACE zq_entry_tally)

  add_library(ZQ_MONO SHARED ${dll} ${rc} ${ZQ_ROOT}/plugin/zq_mono.def)
  target_link_libraries(ZQ_MONO PRIVATE zq_entry)
  set_target_properties(ZQ_MONO PROPERTIES PREFIX "" OUTPUT_NAME ZQ_MONO SUFFIX ".dll"
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # The module's own entry point runs the C runtime's start-up itself.
  target_link_options(ZQ_MONO PRIVATE -Wl,--entry,__DllMainCRTStartup@12
                      -Wl,--enable-stdcall-fixup)
endfunction()
