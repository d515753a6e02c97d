# Warnings for the project's own code; errors only in a developer or CI
# build (./run and .ci/run set BRIVONA_WERROR), so that a user's or a
# packager's build with another compiler or optimisation level still builds.
# GCC 12 at -O2/-O3 reports false -Wrestrict overlaps inside std::string
# (GCC bug 105329) in any file that prepends to a string ("x" + s, insert(0,
# ...)): the warning says nothing about our code there and stays off.
option(BRIVONA_WERROR "Treat the project's compiler warnings as errors" OFF)
function(brivona_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(BRIVONA_WERROR)
    target_compile_options(${target} PRIVATE -Werror -Wno-error=deprecated-declarations)
  endif()
endfunction()

# brivona_layer(NAME DIR [DEPS ...]): a static library of every .cpp in src/DIR.
function(brivona_layer name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
  brivona_warnings(${name})
endfunction()

# brivona_test(NAME DIR [DEPS ...]): one GoogleTest executable of every .cpp in tests/DIR.
function(brivona_test name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  brivona_warnings(${name})
  target_compile_definitions(${name} PRIVATE
    BRIVONA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BRIVONA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 180
               SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
