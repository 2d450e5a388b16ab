# The test suites of the browser build: GoogleTest built from Debian's source
# of it with emcc, and the engine and format suites as programs that Node
# runs on the host's own files (through ctest's emulator).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()
set(NUVEK_WEB_TEST_MODULES engine formats)
add_link_options(-sNODERAWFS=1 -sEXIT_RUNTIME=1 --pre-js ${PROJECT_SOURCE_DIR}/web/node_environment.js)
