# What `cmake --install` puts under the prefix, and the Debian packages of it.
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

# Install components, one a Debian package (below):
#   runtime      libwbreader1      the module, the helper, the C API library
#   development  libwbreader-dev   headers, link name, pkg-config, CMake package
#   wbr          wbr               the command, its man page, the format registries
#   python       python3-wbreader  the Python package (python/CMakeLists.txt)
# and `tree`, the README, LICENSE and examples of an installed tree in
# share/doc/wbreader, which the packages hold in their own doc folders.
# Rules marked EXCLUDE_FROM_ALL (each package's copyright and changelog) are
# for the packages only.

set(WBR_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/wbreader)
set(WBR_MODULE_FILE ${CMAKE_SHARED_LIBRARY_PREFIX}wbreader${CMAKE_SHARED_LIBRARY_SUFFIX}.${WBR_SOVERSION})
set(WBR_OLE_FILE ${CMAKE_SHARED_LIBRARY_PREFIX}cfstore${CMAKE_SHARED_LIBRARY_SUFFIX}.${WBR_SOVERSION})
# The man page, which the build writes from wbr's help texts; installed
# compressed, as Debian has man pages.
set(WBR_MAN_PAGE ${CMAKE_BINARY_DIR}/cli/wbr.1)

if(TARGET wbr)
  install(TARGETS wbr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT wbr)
endif()
# The module and the helper are loaded by path, never linked: no
# development link name.
install(TARGETS wbreader cfstore EXPORT wbreaderTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_SKIP)
install(TARGETS wbreader_workbook EXPORT wbreaderTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
  NAMELINK_COMPONENT development)
set_target_properties(wbreader PROPERTIES EXPORT_NAME module)
set_target_properties(wbreader_workbook PROPERTIES EXPORT_NAME workbook)

add_library(wbreader_headers INTERFACE)
target_include_directories(wbreader_headers INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(wbreader_headers PROPERTIES EXPORT_NAME headers)
install(TARGETS wbreader_headers EXPORT wbreaderTargets COMPONENT development)

file(GLOB WBR_MODULE_HEADERS ${CMAKE_SOURCE_DIR}/include/*.h)
install(FILES ${WBR_MODULE_HEADERS} ${CMAKE_SOURCE_DIR}/include/wbreader/workbook.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wbreader COMPONENT development)

install(EXPORT wbreaderTargets NAMESPACE wbreader:: DESTINATION ${WBR_CMAKE_PACKAGE_DIR}
  COMPONENT development)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wbreaderConfig.cmake.in
  ${CMAKE_BINARY_DIR}/wbreaderConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/wbreaderConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/wbreaderConfig.cmake
  ${CMAKE_BINARY_DIR}/wbreaderConfigVersion.cmake DESTINATION ${WBR_CMAKE_PACKAGE_DIR}
  COMPONENT development)

file(RELATIVE_PATH WBR_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" WBR_PC_TO_PREFIX "${WBR_PC_TO_PREFIX}")
file(RELATIVE_PATH WBR_PREFIX_TO_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH WBR_PREFIX_TO_INCLUDEDIR ${CMAKE_INSTALL_PREFIX}
  ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/wbreader.pc.in ${CMAKE_BINARY_DIR}/wbreader.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/wbreader.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

# gzip -9n: the most compression and no time stamp, as Debian wants.
find_program(WBR_GZIP gzip REQUIRED)
function(wbr_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${WBR_GZIP} -9nc ${source} > ${output}.partial
    COMMAND ${CMAKE_COMMAND} -E rename ${output}.partial ${output}
    DEPENDS ${source} ${ARGN} VERBATIM)
endfunction()
if(TARGET wbr-manual-page)
  wbr_gzip(${WBR_MAN_PAGE} ${CMAKE_BINARY_DIR}/packaging/wbr.1.gz wbr-manual-page)
  add_custom_target(wbr-manual-page-gz ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/wbr.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/wbr.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT wbr)
endif()

# The format registries: a shared-mime-info package (update-mime-database
# and the desktop's file managers name workbooks by content) and a magic
# file for file(1).
install(FILES ${CMAKE_SOURCE_DIR}/share/mime/packages/wbreader.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT wbr)
install(FILES ${CMAKE_SOURCE_DIR}/share/magic/wbreader.magic
  DESTINATION ${CMAKE_INSTALL_DATADIR}/wbreader COMPONENT wbr)
install(FILES ${CMAKE_SOURCE_DIR}/share/wbreader/schema/report.schema.json
  DESTINATION ${CMAKE_INSTALL_DATADIR}/wbreader/schema COMPONENT wbr)
# Configurations for the hosts that call wbr: Apache Tika, Archivematica.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/share/adapters/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/wbreader/adapters COMPONENT wbr)
if(WBR_TESTS)
  # Both registries name the samples and built workbooks, also renamed to
  # "input" so that only their content counts.
  add_test(NAME format_registries COMMAND ${CMAKE_SOURCE_DIR}/scripts/identification-check.sh
    --skip-missing-tools ${CMAKE_SOURCE_DIR}/share/magic/wbreader.magic
    ${CMAKE_SOURCE_DIR}/share/mime/packages/wbreader.xml $<TARGET_FILE:wbr-make-sample>
    $<TARGET_FILE:wbr> ${WBR_SAMPLES_DIR})
  set_tests_properties(format_registries PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tree)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  COMPONENT tree)
# The JSON Schema of both forms of wbr json.
install(FILES ${CMAKE_SOURCE_DIR}/schema/json-lines.schema.json
  DESTINATION ${CMAKE_INSTALL_DATADIR}/wbreader/schema COMPONENT wbr)

# The Debian packages: cpack -G DEB, one package a component, split as Debian
# splits a library.
set(WBR_DEB_RUNTIME libwbreader${WBR_SOVERSION})
set(WBR_DEB_COMPONENTS runtime development wbr)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${WBR_DEB_RUNTIME})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libwbreader-dev)
set(CPACK_DEBIAN_WBR_PACKAGE_NAME wbr)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-wbreader)
if(TARGET _wbreader)
  list(APPEND WBR_DEB_COMPONENTS python)
endif()

# The formats wbr writes, one a line, as the descriptions list them.
set(WBR_OUTPUT_FORMATS
  "csv   one sheet as CSV"
  "json  every element of every sheet as JSON Lines"
  "html  every sheet on one self-contained HTML page"
  "md    every sheet as a Markdown heading and table"
  "xlsx  every sheet as an XLSX workbook: values, number formats, looks"
  "ods   every sheet as an OpenDocument spreadsheet: values, shown texts")
list(TRANSFORM WBR_OUTPUT_FORMATS PREPEND "  wbr ")
list(JOIN WBR_OUTPUT_FORMATS "\n" WBR_OUTPUT_FORMAT_LINES)
set(WBR_DEB_ABOUT "wbreader reads Quattro Pro for Windows workbooks: .wb1 and .wb2 record
streams and .wb3 compound files. Sheet by sheet it gives every cell with
its display text (the number under its format, as the spreadsheet showed
it), its font, alignment, colours and borders, and the column widths, row
heights, page header and footer. The wbr command converts them:
${WBR_OUTPUT_FORMAT_LINES}
and whole folders of workbooks in parallel (wbr convert). For archives:
  wbr identify  what each file is, from its bytes: kind, version, PRONOM
  wbr report    the ingest report, one JSON line per workbook")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Quattro Pro workbook reader - shared libraries
${WBR_DEB_ABOUT}

This package holds the reader module (loaded as a plugin), its
compound-file helper and the C API library.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Quattro Pro workbook reader - development files
${WBR_DEB_ABOUT}

This package holds the headers of the C API (wbreader/workbook.h) and of
the module's plugin boundary, the pkg-config and CMake packages, and
examples.")
set(CPACK_DEBIAN_WBR_DESCRIPTION "convert Quattro Pro workbooks to text formats
${WBR_DEB_ABOUT}

This package holds the wbr command, its manual page, and the
application/x-quattropro type for shared-mime-info and file(1).")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Quattro Pro workbook reader - Python 3 package
${WBR_DEB_ABOUT}

This package holds the wbreader package for Python 3: workbooks into
Python and pandas, and folders converted on a dask cluster.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_WBR_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(WBR_DEB_NEEDS_RUNTIME "${WBR_DEB_RUNTIME} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${WBR_DEB_NEEDS_RUNTIME}")
set(CPACK_DEBIAN_WBR_PACKAGE_DEPENDS "${WBR_DEB_NEEDS_RUNTIME}")
# libxlsxwriter is loaded when XLSX is first written, so dpkg-shlibdeps does
# not see it: its package (named after its SONAME) is named here.
if(WBR_XLSXWRITER_SONAME MATCHES "^lib(.+)\\.so\\.([0-9]+)$")
  set(WBR_DEB_XLSXWRITER "lib${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  string(APPEND CPACK_DEBIAN_WBR_PACKAGE_DEPENDS ", ${WBR_DEB_XLSXWRITER}")
endif()
if(TARGET _wbreader)
  # The extension is built for one version of Debian's python3.
  string(REPLACE "." ";" version_parts "${WBR_PYTHON_VERSION}")
  list(GET version_parts 0 python_major)
  list(GET version_parts 1 python_minor)
  math(EXPR python_next "${python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= ${WBR_PYTHON_VERSION}~), \
python3 (<< ${python_major}.${python_next}), ${WBR_DEB_NEEDS_RUNTIME}")
  if(WBR_DEB_XLSXWRITER)
    string(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS ", ${WBR_DEB_XLSXWRITER}")
  endif()
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-pandas)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-distributed)
endif()

# Each package's copyright (machine-readable, from LICENSE) and changelog,
# in its own doc folder.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license}")
set(WBR_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" license_body "${license}")
string(REGEX REPLACE "\n+$" "" license_body "${license_body}")
string(REGEX REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REPLACE "\n" "\n " WBR_LICENSE_TEXT " ${license_body}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in
  ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^wbreader \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog has no entry for ${PROJECT_VERSION} at its top")
endif()
# Compressed when configuring, so that every component's install finds it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
execute_process(COMMAND ${WBR_GZIP} -9nc ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
  OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
foreach(component IN ITEMS runtime development wbr python)
  string(TOUPPER ${component} upper)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/runtime.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${WBR_DEB_RUNTIME}
  COMPONENT runtime EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_WBR_PACKAGE_NAME}
  COMPONENT wbr EXCLUDE_FROM_ALL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}/examples
  COMPONENT development EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${WBR_DEB_COMPONENTS})
set(CPACK_PACKAGE_NAME wbreader)
set(CPACK_DEBIAN_PACKAGE_SOURCE wbreader)
set(CPACK_PACKAGE_VENDOR "wbreader contributors")
set(WBR_DEB_MAINTAINER
  "wbreader maintainers <maintainers@users.noreply.c-seed-0a84a3a7.example>"
  CACHE STRING "The Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${WBR_DEB_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries each package needs (libgsf for the
# helper, the C and C++ runtimes).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file for the libraries in the system folder; the ldconfig trigger
# takes the place of CPack's maintainer scripts (cmake/debian/ldconfig-trigger.cmake).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian/ldconfig-trigger.cmake)
set(CPACK_STRIP_FILES ${WBR_INSTALL_STRIP})
include(CPack)
