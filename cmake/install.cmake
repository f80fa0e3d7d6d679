# What `cmake --install` puts under the prefix, and the Debian package of it.
# Every installed file finds the others by relative paths (wbr from its own
# folder, the C API library from its own, the pkg-config file through
# ${pcfiledir}, the CMake package through its own folder), so an installed
# tree works wherever it is copied.
include(CMakePackageConfigHelpers)

# Installed binaries are stripped (WBR_INSTALL_STRIP), by the rule of
# cmake/strip-on-install, which runs before every other folder's.

if(WIN32)
  # wbr.exe finds wbreader.dll and cfstore.dll beside itself: one folder.
  install(TARGETS wbr wbreader cfstore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  return()
endif()

set(WBR_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/wbreader)
set(WBR_MODULE_FILE ${CMAKE_SHARED_LIBRARY_PREFIX}wbreader${CMAKE_SHARED_LIBRARY_SUFFIX}.${WBR_SOVERSION})
set(WBR_OLE_FILE ${CMAKE_SHARED_LIBRARY_PREFIX}cfstore${CMAKE_SHARED_LIBRARY_SUFFIX}.${WBR_SOVERSION})
# The man page, which the build writes from wbr's help texts.
set(WBR_MAN_PAGE ${CMAKE_BINARY_DIR}/cli/wbr.1)

if(TARGET wbr)
  install(TARGETS wbr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The module and the helper are loaded by path, never linked: no
# development link name.
install(TARGETS wbreader cfstore EXPORT wbreaderTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
install(TARGETS wbreader_workbook EXPORT wbreaderTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
set_target_properties(wbreader PROPERTIES EXPORT_NAME module)
set_target_properties(wbreader_workbook PROPERTIES EXPORT_NAME workbook)

add_library(wbreader_headers INTERFACE)
target_include_directories(wbreader_headers INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(wbreader_headers PROPERTIES EXPORT_NAME headers)
install(TARGETS wbreader_headers EXPORT wbreaderTargets)

file(GLOB WBR_MODULE_HEADERS ${CMAKE_SOURCE_DIR}/include/*.h)
install(FILES ${WBR_MODULE_HEADERS} ${CMAKE_SOURCE_DIR}/include/wbreader/workbook.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wbreader)

install(EXPORT wbreaderTargets NAMESPACE wbreader:: DESTINATION ${WBR_CMAKE_PACKAGE_DIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/wbreaderConfig.cmake.in
  ${CMAKE_BINARY_DIR}/wbreaderConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/wbreaderConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/wbreaderConfig.cmake
  ${CMAKE_BINARY_DIR}/wbreaderConfigVersion.cmake DESTINATION ${WBR_CMAKE_PACKAGE_DIR})

file(RELATIVE_PATH WBR_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" WBR_PC_TO_PREFIX "${WBR_PC_TO_PREFIX}")
file(RELATIVE_PATH WBR_PREFIX_TO_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH WBR_PREFIX_TO_INCLUDEDIR ${CMAKE_INSTALL_PREFIX}
  ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/wbreader.pc.in ${CMAKE_BINARY_DIR}/wbreader.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/wbreader.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${WBR_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/schema/json-lines.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/wbreader/schema)

# cpack -G DEB: one package of the whole tree; dpkg-shlibdeps finds the
# libraries it needs (libgsf for the helper, the C and C++ runtimes).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wbreader)
set(CPACK_PACKAGE_VENDOR "wbreader contributors")
set(CPACK_PACKAGE_CONTACT "wbreader contributors <wbreader@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quattro Pro workbook reader, its C API and the wbr converter")
set(CPACK_PACKAGE_DESCRIPTION "Reads Quattro Pro workbooks (.wb1, .wb2, .wb3): the reader module
loaded as a plugin, its compound-file helper, a C API (wbreader/workbook.h)
with pkg-config and CMake packages, and wbr, which converts sheets to CSV,
JSON Lines and HTML.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file and the ldconfig trigger for the libraries in the system folder.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
if(TARGET _wbreader)
  # The Python package inside it is for Debian's python3 (its extension is
  # built for that interpreter's version); DataFrames and cluster batches
  # take pandas and dask.distributed.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "python3 (>= ${WBR_PYTHON_VERSION}), python3-pandas, python3-distributed")
endif()
set(CPACK_STRIP_FILES ${WBR_INSTALL_STRIP})
include(CPack)
