# tenvara_glob_sources(OUT dir...): every .cpp below the given directories.
function(tenvara_glob_sources out)
  set(all "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# tenvara_add_gtest(NAME SOURCES... LIBS ... LABELS ... [COST N]): a GoogleTest binary
# registered with ctest; tests of a higher cost start first.
function(tenvara_add_gtest name)
  cmake_parse_arguments(T "" "COST" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_COST)
    set(T_COST 0)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE TENVARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             TENVARA_BIN_DIR="${TENVARA_BIN_DIR}")
  tenvara_precompile_headers(${name} tests)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}" COST ${T_COST})
endfunction()

# tenvara_add_static_library(NAME SOURCES...): a static library that may still be empty
# while its directory is being filled.
function(tenvara_add_static_library name)
  set(placeholder ${CMAKE_BINARY_DIR}/tenvara_empty_unit.cpp)
  if(NOT EXISTS ${placeholder})
    file(WRITE ${placeholder} "// keeps libraries without sources linkable\n")
  endif()
  add_library(${name} STATIC ${ARGN} ${placeholder})
endfunction()

# tenvara_add_subdirectories(): add every direct subdirectory that has a CMakeLists.txt.
function(tenvara_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Precompiled headers. Targets of one family share one precompiled header: the first target
# of the family builds it and the others reuse it, so the engine's umbrella header, the
# standard headers and the test framework are parsed once per build instead of once per
# source file. A family's targets must be compiled alike (all static libraries, or all
# executables; the same optimisation and instrumentation), as the reused header carries
# its compile options, and its first target must define no macro the others lack (gcc
# then refuses the header).
set(TENVARA_PCH_STANDARD <algorithm> <cmath> <cstdio> <cstdlib> <cstring> <functional> <limits>
    <map> <memory> <string> <vector>)
set(TENVARA_PCH_engine <irrlicht.h> ${TENVARA_PCH_STANDARD})
set(TENVARA_PCH_tools <irrlicht.h> <nlohmann/json.hpp> ${TENVARA_PCH_STANDARD})
set(TENVARA_PCH_player ${TENVARA_PCH_engine})
set(TENVARA_PCH_tests <irrlicht.h> <gtest/gtest.h> <nlohmann/json.hpp> ${TENVARA_PCH_STANDARD})

# tenvara_precompile_headers(TARGET FAMILY): TARGET uses the precompiled header of FAMILY
# (engine for the document library, player for the player's library, tools for the tools'
# libraries, tests for the test programs).
function(tenvara_precompile_headers target family)
  if(NOT TENVARA_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY TENVARA_PCH_OWNER_${family})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    set_property(GLOBAL PROPERTY TENVARA_PCH_OWNER_${family} ${target})
    set(headers "")
    foreach(header ${TENVARA_PCH_${family}})
      list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# tenvara_instrument_for_fuzzing(): in a fuzzing build, the targets of the calling directory
# carry the fuzzer's coverage instrumentation. The libraries the fuzz targets exercise call
# it, so the tests and the fuzz targets link the same objects; only the fuzz targets link
# libFuzzer itself.
macro(tenvara_instrument_for_fuzzing)
  if(TENVARA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endmacro()
