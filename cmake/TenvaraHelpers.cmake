# tenvara_glob_sources(OUT dir...): every .cpp below the given directories.
function(tenvara_glob_sources out)
  set(all "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# tenvara_add_gtest(NAME SOURCES... LIBS ... LABELS ...): a GoogleTest binary registered with ctest.
function(tenvara_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE TENVARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             TENVARA_BIN_DIR="${TENVARA_BIN_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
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
