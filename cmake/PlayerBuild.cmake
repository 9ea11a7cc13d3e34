# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows player built from source: the 32-bit static mplayer.exe that
# packaging/build-player.sh makes from the MPlayer and FFmpeg tarballs in
# VIDORRA_THIRD_PARTY_DIR, cached in VIDORRA_PLAYER_BUILD_DIR (keyed on the tarballs, the script
# and the tools, so every build tree shares one build). That defaults to the
# VIDORRA_PLAYER_CACHE the scripts take, so a build tree made with it set shares their cache.
#
# Sets VIDORRA_BUILT_PLAYER, the file the build makes. Then
#
#   vidorra_build_player()
#
# adds the target vidorra_player_exe that builds it, or, with no tarballs there, says so (fails
# in CI) and empties VIDORRA_PLAYER in the caller's scope: no program is built.

set(VIDORRA_THIRD_PARTY_DIR "${PROJECT_SOURCE_DIR}/../shared/third-party" CACHE PATH
    "The MPlayer and FFmpeg source tarballs the Windows player is built from")
set(player_cache "${PROJECT_SOURCE_DIR}/build/player")
if(NOT "$ENV{VIDORRA_PLAYER_CACHE}" STREQUAL "")
  set(player_cache "$ENV{VIDORRA_PLAYER_CACHE}")
endif()
set(VIDORRA_PLAYER_BUILD_DIR "${player_cache}" CACHE PATH
    "Where the Windows player is built and cached (shared by every build tree)")
set(VIDORRA_BUILT_PLAYER "${VIDORRA_PLAYER_BUILD_DIR}/mplayer.exe")

function(vidorra_build_player)
  set(script "${PROJECT_SOURCE_DIR}/packaging/build-player.sh")
  file(GLOB tarballs "${VIDORRA_THIRD_PARTY_DIR}/*.tar.*" "${VIDORRA_THIRD_PARTY_DIR}/*.dsc")
  if(tarballs)
    find_program(VIDORRA_BASH bash REQUIRED)
    add_custom_command(
      OUTPUT "${VIDORRA_BUILT_PLAYER}"
      COMMAND "${VIDORRA_BASH}" "${script}" --out "${VIDORRA_PLAYER_BUILD_DIR}"
              --sources "${VIDORRA_THIRD_PARTY_DIR}"
      DEPENDS "${script}" ${tarballs}
      COMMENT "Building the player mplayer.exe from source (cached)"
      USES_TERMINAL
      VERBATIM)
    add_custom_target(vidorra_player_exe DEPENDS "${VIDORRA_BUILT_PLAYER}")
  else()
    # In CI a missing input fails, rather than leaving the program and its tests out unseen.
    if("$ENV{CI}" STREQUAL "true")
      set(severity FATAL_ERROR)
    else()
      set(severity WARNING)
    endif()
    message(${severity} "No player sources in ${VIDORRA_THIRD_PARTY_DIR}: set "
                        "VIDORRA_THIRD_PARTY_DIR, or VIDORRA_PLAYER to a built mplayer.exe, to "
                        "build the program")
    set(VIDORRA_PLAYER "" PARENT_SCOPE)
  endif()
endfunction()
