#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The one Wine configuration that the Wine tests and the Wine benchmarks run under, so that the
# figures are taken in the same Wine the tests check.
#
# Sourced: wine_prefix_setup DIR makes a fresh 32-bit prefix in DIR (an empty or missing
# folder), exports WINEPREFIX and the settings below, and starts the prefix's one server, which
# the caller ends with `wineserver -k` (wine_prefix_end DIR).

wine_prefix_setup() {
  local dir=$1
  mkdir -p "$dir" || return 1
  # A 32-bit prefix; no prompt for Mono or Gecko, no debug chatter.
  export WINEPREFIX=$dir WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # One server for the whole run, started here: a server that a test started would hold that
  # test's output open, and ctest would wait for it to end.
  wineserver -p >/dev/null 2>&1 </dev/null
  wineboot -i >/dev/null 2>&1 </dev/null
  # A program that crashes writes its backtrace and ends; no dialog waits for a click.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 </dev/null || return 1
  # Wine asks the X window manager for every move and resize of a managed window and takes its
  # answers back in later, one at a time; quick successive changes can then be undone by a late
  # answer. Unmanaged, Wine places its windows itself, synchronously, as Windows does.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null ||
    return 1
}

# Ends the prefix's server and every program it still runs: all of them were started in it.
wine_prefix_end() {
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 || true
}
