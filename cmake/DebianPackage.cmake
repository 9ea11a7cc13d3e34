# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package "vidorra", made by CPack from this build tree (`cpack -G DEB`), so the
# package holds the very program this build compiled and tested. The documentation Debian asks
# for is installed by `cmake --install` too.
include(GNUInstallDirs)

set(deb_source "${PROJECT_SOURCE_DIR}/packaging/deb")
set(deb_build "${PROJECT_BINARY_DIR}/deb")
set(VIDORRA_MAINTAINER "Vidorra developers <developers@vidorra.example>")

# Debian ships manual pages and changelogs compressed, with no name or time stamp in the gzip
# header, so the same sources give the same package.
set(deb_docs "")
foreach(pair "vidorra.1|vidorra.1.gz" "changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(
    OUTPUT "${deb_build}/${to}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${deb_build}"
    COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh "${deb_source}/${from}" "${deb_build}/${to}"
    DEPENDS "${deb_source}/${from}"
    VERBATIM)
  list(APPEND deb_docs "${deb_build}/${to}")
endforeach()
add_custom_target(vidorra_docs ALL DEPENDS ${deb_docs})
configure_file("${deb_source}/copyright.in" "${deb_build}/copyright" @ONLY)

set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/vidorra")
install(FILES "${deb_build}/vidorra.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${deb_build}/copyright" "${deb_build}/changelog.gz" DESTINATION "${doc_dir}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vidorra)
set(CPACK_PACKAGE_VENDOR "Vidorra developers")
set(CPACK_PACKAGE_CONTACT "${VIDORRA_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install then runs for prefix /usr into a staging DESTDIR, as it would on the machine.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX "${deb_build}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VIDORRA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VIDORRA_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for the Bink video files of games")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vidorra plays the .bik video files of games in a window of its own. It
decodes nothing itself: it runs mplayer once to learn the video's size and
once drawing straight into its window, which it sizes to the video and keeps
at the video's aspect ratio, in a window or in full screen.")
# The library dependencies, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The message boxes take their icons from this theme.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS adwaita-icon-theme)
# The dependency on the player's exact version is found when the package is made
# (DebianPackageDepends.cmake), from the player whose identity this build holds.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/DebianPackageDepends.cmake")
set(CPACK_VIDORRA_CMAKE_COMMAND "${CMAKE_COMMAND}")
set(CPACK_VIDORRA_PLAYER "${VIDORRA_PLAYER}")
set(CPACK_VIDORRA_IDENTITY_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/PlayerIdentity.cmake")
set(CPACK_VIDORRA_IDENTITY_SOURCE "${PROJECT_BINARY_DIR}/src/player/vidorra_identity_mplayer.cpp")
set(CPACK_VIDORRA_WORK_DIR "${deb_build}")
include(CPack)
