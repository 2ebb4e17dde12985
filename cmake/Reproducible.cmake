# The same commit gives the same release bytes wherever and whenever it is built.
#
# VELMORAN_SOURCE_DATE_EPOCH is the one time every release file carries, as
# scripts/source-date-epoch tells it (SOURCE_DATE_EPOCH, else the last commit's time). It
# reaches the linker (the PE time stamp), the custom commands that write dates (the manual
# page) and CPack. It is taken at each configure, which `make` runs before every build.
execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/source-date-epoch
  OUTPUT_VARIABLE VELMORAN_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "SOURCE_DATE_EPOCH: ${VELMORAN_SOURCE_DATE_EPOCH}")

# No build path in what is released (the Release builds): __FILE__, debug information and
# the compiler's own file names see the source tree as "." and a build tree outside it as
# "build". The other builds keep full paths, which debuggers need to find the sources.
add_compile_options($<$<CONFIG:Release>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>)
cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${CMAKE_BINARY_DIR} binary_dir_inside_source)
if(NOT binary_dir_inside_source)
  add_compile_options($<$<CONFIG:Release>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>)
endif()

# GNU ld takes the PE header's time stamp from SOURCE_DATE_EPOCH when it is set.
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VELMORAN_SOURCE_DATE_EPOCH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_C_LINKER_LAUNCHER})

# CPack (`make release`, `make package`) makes its archives with the same time, and then
# cmake/ReleaseFiles.cmake normalises them and writes SHA256SUMS.
set(CPACK_VELMORAN_SOURCE_DATE_EPOCH ${VELMORAN_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackEpoch.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReleaseFiles.cmake)
