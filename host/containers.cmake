# The container code of the host (metadata read from image files and spliced
# into encoded ones): plain C++, so it builds natively too, for its tests and
# its fuzz target. Included wherever it is needed; defined once.
if(NOT TARGET zq_host_containers)
  add_library(zq_host_containers STATIC
    ${ZQ_ROOT}/host/bmp_metadata.cpp ${ZQ_ROOT}/host/byte_order.cpp ${ZQ_ROOT}/host/exact_palette.cpp
    ${ZQ_ROOT}/host/exif.cpp ${ZQ_ROOT}/host/gif_metadata.cpp ${ZQ_ROOT}/host/image_metadata.cpp
    ${ZQ_ROOT}/host/jpeg_metadata.cpp ${ZQ_ROOT}/host/png_metadata.cpp ${ZQ_ROOT}/host/tiff_ifd.cpp
    ${ZQ_ROOT}/host/tiff_metadata.cpp)
  target_include_directories(zq_host_containers PUBLIC ${ZQ_ROOT})
endif()
