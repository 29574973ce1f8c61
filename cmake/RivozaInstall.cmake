# What `cmake --install` puts under the prefix, for host authors:
#
#   bin/rivoza                         the reference host
#   lib/Rivoza.so                      the component, which hosts dlopen
#   lib/librivoza_platform.so          the windowing layer host and component share
#   lib/librivoza_platform_ui.so
#   lib/librivoza_platform_desktop.so  the desktop display, which rivoza open uses
#   lib/rivoza/cs/VoveriRer.so         resource modules, one folder per language;
#   lib/rivoza/en/VoveriRer.so         none is found unless its folder is searched
#   include/rivoza/host/*.h            the host interface and the exports
#   include/rivoza/platform/*.h        the windowing layer
#   lib/cmake/Rivoza/                  the CMake package (find_package(Rivoza))
#   lib/pkgconfig/rivoza.pc            the same for pkg-config
#
# The folders are fixed rather than taken from GNUInstallDirs: rivoza finds
# the component in the lib folder beside its own folder, and a multiarch
# library folder (lib/x86_64-linux-gnu) would break that. Static libraries,
# tests and benchmarks are not installed.
#
# Included by the top-level CMakeLists.txt after every target is defined.

include(CMakePackageConfigHelpers)

set(RIVOZA_INSTALL_BINDIR bin)
set(RIVOZA_INSTALL_LIBDIR lib)
set(RIVOZA_INSTALL_INCLUDEDIR include/rivoza)
set(RIVOZA_INSTALL_CMAKEDIR ${RIVOZA_INSTALL_LIBDIR}/cmake/Rivoza)

# Run paths relative to the file, so that an installation works wherever
# its prefix is: the libraries find the platform in their own folder, the
# program finds them in ../lib. The build tree has the same shape (apps/
# beside lib/), so these files carry their installed run paths from the
# start: nothing is rewritten when installing, and no room is reserved in
# them for that (as empty entries, which the loader reads as the current
# folder). The platform's core needs no other library of ours and has no
# run path: its dlopen of a resource module then searches where the program
# says (its RPATH, LD_LIBRARY_PATH), not the core's own folder.
set_target_properties(rivoza_platform_ui rivoza_platform_desktop Rivoza PROPERTIES
  INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
set_target_properties(rivoza PROPERTIES
  INSTALL_RPATH "$ORIGIN/../${RIVOZA_INSTALL_LIBDIR}" BUILD_WITH_INSTALL_RPATH ON)

# The include folder of an installation, for hosts that use the headers
# without linking the platform (Rivoza::headers).
add_library(rivoza_headers INTERFACE)
target_include_directories(rivoza_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${RIVOZA_INSTALL_INCLUDEDIR}>)
target_compile_features(rivoza_headers INTERFACE cxx_std_20)
set_target_properties(rivoza_headers PROPERTIES EXPORT_NAME headers)

install(TARGETS rivoza RUNTIME DESTINATION ${RIVOZA_INSTALL_BINDIR})
install(TARGETS Rivoza LIBRARY DESTINATION ${RIVOZA_INSTALL_LIBDIR})
install(TARGETS rivoza_platform rivoza_platform_ui rivoza_headers EXPORT RivozaTargets
  LIBRARY DESTINATION ${RIVOZA_INSTALL_LIBDIR})
# The desktop display is there for the reference host; it is not part of
# the CMake package, so hosts built against an installation need no SDL.
install(TARGETS rivoza_platform_desktop LIBRARY DESTINATION ${RIVOZA_INSTALL_LIBDIR})

# The component looks for VoveriRer.so by the loader's search, which a host
# may well point at lib/: a module there would replace the built-in (Czech)
# texts for every host. So each language gets a folder of its own, which a
# host or a user puts on the search path to choose it
# (LD_LIBRARY_PATH=<prefix>/lib/rivoza/en).
# rivoza --lang en looks in lib/rivoza/en.
install(TARGETS VoveriRer LIBRARY DESTINATION ${RIVOZA_INSTALL_LIBDIR}/rivoza/cs)
install(TARGETS VoveriRerEnglish LIBRARY DESTINATION ${RIVOZA_INSTALL_LIBDIR}/rivoza/en)

# Headers keep their folders, so that "platform/window.h" and
# "host/rivoza_exports.h" resolve against include/rivoza. Every platform
# header is public: the host and the component share the whole layer.
install(FILES
  ${PROJECT_SOURCE_DIR}/host/host_interface.h
  ${PROJECT_SOURCE_DIR}/host/rivoza_exports.h
  ${PROJECT_SOURCE_DIR}/host/rivoza_diagnostics.h
  DESTINATION ${RIVOZA_INSTALL_INCLUDEDIR}/host)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/
  DESTINATION ${RIVOZA_INSTALL_INCLUDEDIR}/platform
  FILES_MATCHING PATTERN "*.h")

# The CMake package: the exported targets as Rivoza::platform,
# Rivoza::platform_ui and Rivoza::headers, and RIVOZA_COMPONENT_LIBRARY.
install(EXPORT RivozaTargets NAMESPACE Rivoza:: DESTINATION ${RIVOZA_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/RivozaConfig.cmake.in
  ${CMAKE_BINARY_DIR}/RivozaConfig.cmake
  INSTALL_DESTINATION ${RIVOZA_INSTALL_CMAKEDIR}
  PATH_VARS RIVOZA_INSTALL_LIBDIR RIVOZA_INSTALL_INCLUDEDIR)
# Before 1.0 a minor version may change the host interface.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/RivozaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/RivozaConfig.cmake
  ${CMAKE_BINARY_DIR}/RivozaConfigVersion.cmake
  DESTINATION ${RIVOZA_INSTALL_CMAKEDIR})

# The pkg-config file names absolute paths, and the prefix is known only
# when installing (cmake --install --prefix), so it is written then.
install(CODE "
  set(RIVOZA_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(RIVOZA_PC_LIBDIR \"${RIVOZA_INSTALL_LIBDIR}\")
  set(RIVOZA_PC_INCLUDEDIR \"${RIVOZA_INSTALL_INCLUDEDIR}\")
  set(RIVOZA_PC_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/rivoza.pc.in\"
                 \"${CMAKE_BINARY_DIR}/rivoza.pc\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/rivoza.pc DESTINATION ${RIVOZA_INSTALL_LIBDIR}/pkgconfig)
