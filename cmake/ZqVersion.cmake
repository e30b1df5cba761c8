# The release's version, from the project() line, and the copyright line of
# LICENSE, for the version resources and for monohost --version.
file(STRINGS ${ZQ_ROOT}/LICENSE ZQ_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT ZQ_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no copyright line")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZQ_ROOT}/LICENSE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/include/version/version.h @ONLY)

add_library(zq_version INTERFACE)
target_include_directories(zq_version INTERFACE ${CMAKE_BINARY_DIR}/include ${ZQ_ROOT})
