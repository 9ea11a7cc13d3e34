# SPDX-License-Identifier: GPL-2.0-or-later
# Read by cpack when it makes the package: the program accepts only the player build whose
# identity it holds, so the package depends on exactly the version of the Debian package that
# installed that player. Any other version would make every Open fail with "Player error".
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

get_filename_component(player "${CPACK_VIDORRA_PLAYER}" REALPATH)

# The identity built into the program must still be that of the player on this machine.
set(now "${CPACK_VIDORRA_WORK_DIR}/identity-now.cpp")
execute_process(
  COMMAND "${CPACK_VIDORRA_CMAKE_COMMAND}" "-DPLAYER=${player}" "-DOUTPUT=${now}"
          -P "${CPACK_VIDORRA_IDENTITY_SCRIPT}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${CPACK_VIDORRA_IDENTITY_SOURCE}")
  message(FATAL_ERROR "Package: cannot read the identity of the player ${player}")
endif()
file(READ "${now}" identity_now)
file(READ "${CPACK_VIDORRA_IDENTITY_SOURCE}" identity_built)
file(REMOVE "${now}")
# The first line names the file; the table is what counts.
foreach(text identity_now identity_built)
  string(FIND "${${text}}" "\n" end)
  string(SUBSTRING "${${text}}" ${end} -1 ${text})
endforeach()
if(NOT identity_now STREQUAL identity_built)
  message(FATAL_ERROR "Package: ${player} is not the player this build was made for; "
                      "build again before making the package")
endif()

# The Debian package that owns the player file ("name[:arch]: path" lines; diversions differ).
execute_process(COMMAND dpkg-query --search "${player}"
                OUTPUT_VARIABLE owners RESULT_VARIABLE status ERROR_QUIET)
set(owner "")
if(status EQUAL 0)
  string(REPLACE "\n" ";" owners "${owners}")
  foreach(line IN LISTS owners)
    if(line MATCHES "^([^ :,]+)(:[^ :,]+)?: (.*)$" AND CMAKE_MATCH_3 STREQUAL player)
      set(owner "${CMAKE_MATCH_1}")
      break()
    endif()
  endforeach()
endif()
if(owner STREQUAL "")
  message(FATAL_ERROR "Package: no Debian package owns the player ${player}, so the package "
                      "cannot depend on it; build with the distribution's mplayer")
endif()
execute_process(COMMAND dpkg-query --show "--showformat=\${Version}" "${owner}"
                OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR version STREQUAL "")
  message(FATAL_ERROR "Package: no installed version of ${owner}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${owner} (= ${version})")
message(STATUS "Package: depends on ${CPACK_DEBIAN_PACKAGE_DEPENDS}, the owner of ${player}")
