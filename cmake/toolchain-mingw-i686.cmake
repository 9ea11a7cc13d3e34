# SPDX-License-Identifier: GPL-2.0-or-later
# Cross-compiles the 32-bit Windows program with Debian's MinGW-w64 (g++-mingw-w64-i686).
# The posix thread-model compilers give the full <thread>/<mutex>; everything is linked
# statically, so vidorra.exe needs no runtime DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VIDORRA_MINGW_PREFIX i686-w64-mingw32)
find_program(VIDORRA_MINGW_CXX NAMES ${VIDORRA_MINGW_PREFIX}-g++-posix ${VIDORRA_MINGW_PREFIX}-g++
             REQUIRED)
find_program(VIDORRA_MINGW_CC NAMES ${VIDORRA_MINGW_PREFIX}-gcc-posix ${VIDORRA_MINGW_PREFIX}-gcc
             REQUIRED)
set(CMAKE_C_COMPILER ${VIDORRA_MINGW_CC})
set(CMAKE_CXX_COMPILER ${VIDORRA_MINGW_CXX})
set(CMAKE_RC_COMPILER ${VIDORRA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VIDORRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs. The wide entry point (-municode) and the GUI subsystem (-mwindows) belong to
# vidorra.exe alone; the test programs are console programs with main().
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs built for Windows run under Wine on the build machine.
find_program(VIDORRA_WINE NAMES wine)
if(VIDORRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VIDORRA_WINE})
endif()
