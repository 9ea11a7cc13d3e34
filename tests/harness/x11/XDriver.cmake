# SPDX-License-Identifier: GPL-2.0-or-later
# The X driver library, for the tests and the benchmarks alike; defined once whoever asks first.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VIDORRA_XDRIVER REQUIRED IMPORTED_TARGET x11 xtst)

# Drives any program's windows through Xlib and XTest.
add_library(vidorra_xdriver STATIC ${CMAKE_CURRENT_LIST_DIR}/XDriver.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ChooserDriver.cpp)
target_include_directories(vidorra_xdriver PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vidorra_xdriver PUBLIC PkgConfig::VIDORRA_XDRIVER vidorra_test_support)
