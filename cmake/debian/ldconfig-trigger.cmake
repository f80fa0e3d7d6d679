# CPack post-build script (CPACK_POST_BUILD_SCRIPTS). Debian runs ldconfig
# through the dpkg trigger, not from maintainer scripts: CPack writes a
# postinst and a postrm that only call ldconfig into each package with
# libraries in the system's folders, and this replaces them with the
# "activate-noawait ldconfig" trigger, as dh_makeshlibs does. A package whose
# scripts do anything else is left as it is.
find_program(WBR_DPKG_DEB dpkg-deb REQUIRED)

# True when the script at PATH is CPack's: a shebang, set -e, one if around ldconfig.
function(wbr_only_ldconfig path result)
  file(STRINGS "${path}" lines)
  list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|\tldconfig|fi|)$")
  if(lines)
    set(${result} FALSE PARENT_SCOPE)
  else()
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${WBR_DPKG_DEB} --raw-extract "${deb}" "${tree}"
    COMMAND_ERROR_IS_FATAL ANY)
  set(scripts)
  set(only_ldconfig TRUE)
  foreach(script postinst postrm)
    if(EXISTS "${tree}/DEBIAN/${script}")
      list(APPEND scripts "${tree}/DEBIAN/${script}")
      wbr_only_ldconfig("${tree}/DEBIAN/${script}" plain)
      if(NOT plain)
        set(only_ldconfig FALSE)
      endif()
    endif()
  endforeach()
  if(scripts AND only_ldconfig)
    file(REMOVE ${scripts})
    file(WRITE "${tree}/DEBIAN/triggers" "activate-noawait ldconfig\n")
    execute_process(COMMAND ${WBR_DPKG_DEB} --root-owner-group --build "${tree}" "${deb}"
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  elseif(scripts)
    message(STATUS "${deb}: maintainer scripts of its own, left as they are")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
