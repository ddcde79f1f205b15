# Helpers shared by every folder's CMakeLists.txt.

# Warnings as errors on our own library code only (not tests, not third party).
function(vk_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(VASKERIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 reports false -Wrestrict overlaps inside std::string at -O3.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
endfunction()

# vk_folder_library(<name> [DEPS <targets>...])
# One static library from the *.cpp files directly in the calling folder
# (subfolders have their own). A folder without sources yet gives an INTERFACE
# library, so dependants link it either way.
function(vk_folder_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_src)
    add_library(${name} STATIC ${_src})
    target_link_libraries(${name} PUBLIC vk_base ${A_DEPS})
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
    vk_strict_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE vk_base ${A_DEPS})
  endif()
endfunction()

# vk_folder_tests(<name> LIBS <targets>...)
# One GoogleTest executable from the *.cpp files directly in the calling folder,
# each test registered with CTest. TEST_DATA_DIR names the folder's data/.
# With NEEDS_MODULE the shared module libvaskerin.so is built first (tests that
# load it as a host would); VASKERIN_MODULE_PATH names it in every test.
function(vk_folder_tests name)
  cmake_parse_arguments(A "NEEDS_MODULE" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                                        Threads::Threads)
  # Test code is compiled without optimisation in Debug builds: it is a small
  # share of the run time (the libraries under test keep -O1), and optimising
  # the sanitizers' instrumentation of every assertion macro more than doubles
  # the compile time of a test file.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  # GoogleTest and the standard headers most test files use, parsed once per
  # program instead of once per file: under the sanitizers this is about a
  # tenth of the whole build.
  target_precompile_headers(${name} PRIVATE
    <gmock/gmock.h> <gtest/gtest.h> <algorithm> <cmath> <cstdint> <functional> <map>
    <memory> <random> <set> <sstream> <string> <vector>)
  target_compile_definitions(${name} PRIVATE
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VASKERIN_MODULE_PATH="$<TARGET_FILE:vaskerin>")
  if(A_NEEDS_MODULE)
    add_dependencies(${name} vaskerin)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "VASKERIN_TEST=1")
endfunction()
