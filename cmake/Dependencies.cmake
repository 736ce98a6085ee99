# Imported targets for every system library the project links with.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_path(IRRLICHT_INCLUDE_DIR irrlicht.h PATH_SUFFIXES irrlicht REQUIRED)
find_library(IRRLICHT_LIBRARY Irrlicht REQUIRED)
add_library(tv::irrlicht INTERFACE IMPORTED)
target_include_directories(tv::irrlicht SYSTEM INTERFACE ${IRRLICHT_INCLUDE_DIR})
target_link_libraries(tv::irrlicht INTERFACE ${IRRLICHT_LIBRARY})

pkg_check_modules(ODE REQUIRED IMPORTED_TARGET ode)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
find_package(X11 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

if(TENVARA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TENVARA_BENCH)
  find_package(benchmark REQUIRED)
endif()
