#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package, end to end, on this machine: makes vidorra_*.deb from a Linux build tree,
# checks its contents and control fields, runs lintian, installs it with apt-get, plays a sample
# video with the installed program through the Open dialog in the X session of $DISPLAY, checks
# the desktop entry and the MIME type, purges it and checks that nothing of it is left.
#   tests/package/run.sh BUILD_DIR
# Installing needs root (or sudo without a password). The machine is left as it was, also when
# a check fails or the run is interrupted: what this run installed is purged on the way out.
# Exits 77 when it skipped (not root, vidorra installed already, or no sample videos to play;
# in CI, CI=true, missing videos fail).
set -uo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)

source "$(dirname "${BASH_SOURCE[0]}")/../harness/support/checks.sh"
# Exits 77: the test runner counts it as skipped, not passed.
skip() {
  echo "SKIP $*"
  exit 77
}
SUDO=
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || skip "the package test installs system-wide: run it as root"
  SUDO="sudo -n"
fi
for tool in cpack dpkg-deb dpkg-shlibdeps lintian apt-get xdg-mime gtk-launch gio xdotool \
  desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { fail "no DISPLAY: run in the test X session"; exit 1; }
# Whether dpkg has vidorra in any state but "not installed" (config files left count).
known_to_dpkg() {
  local state
  state=$(dpkg-query --show --showformat='${Status}' vidorra 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state##* }" != not-installed ]
}
if known_to_dpkg; then
  skip "vidorra is installed on this machine already; the test leaves it alone"
fi

work=$(mktemp -d)
# The lookups below read no settings of the user's.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
  XDG_CACHE_HOME="$work/home/cache"
unset XDG_DATA_DIRS
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
export DEBIAN_FRONTEND=noninteractive
apt_options=(-y -q -o DPkg::Lock::Timeout=300)

installed_by_us=0
launched=""
cleanup() {
  if [ -n "$launched" ] && [ -d "/proc/$launched" ]; then kill -KILL "$launched" 2>/dev/null; fi
  if [ "$installed_by_us" = 1 ] && known_to_dpkg; then
    echo "cleanup: purging vidorra"
    $SUDO apt-get purge "${apt_options[@]}" vidorra >/dev/null 2>&1 ||
      $SUDO dpkg --purge vidorra >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

player=$(grep -E '^VIDORRA_PLAYER:' "$build/CMakeCache.txt" | cut -d= -f2-)
player=$(readlink -f "$player")

# ---- No package for a player other than the build's: its Depends could not be right ----
mkdir -p "$work/unowned" "$work/other"
cp "$player" "$work/unowned/mplayer"
# A player whose second 4 KiB block differs from the build's player in every byte.
{
  head -c 4096 "$player"
  head -c 8192 "$player" | tail -c 4096 | LC_ALL=C tr '\000-\377' '\001-\377\000'
} >"$work/other/mplayer"
while IFS='|' read -r other why message; do
  if (cd "$build" && cpack -G DEB -D "CPACK_VIDORRA_PLAYER=$other" >"$work/refused.log" 2>&1); then
    fail "a package was made for $why"
  elif tr -s ' \n' '  ' <"$work/refused.log" | grep -qF "$message"; then  # CMake wraps lines
    ok "no package for $why"
  else
    cat "$work/refused.log" >&2
    fail "cpack failed otherwise for $why"
  fi
done <<EOF
$work/other/mplayer|a player of another identity|is not the player
$work/unowned/mplayer|the same player that no Debian package owns|no Debian package owns
EOF
rm -rf "$work/unowned" "$work/other"

# ---- Making the package ----
rm -f "$build"/deb/vidorra_*.deb
if ! (cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  fail "cpack could not make the package"
  exit 1
fi
grep -E '^-- Package:' "$work/cpack.log"
debs=("$build"/deb/vidorra_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "no single vidorra_*.deb"; exit 1; }
deb=${debs[0]}
ok "made $(basename "$deb")"

# ---- Its contents: exactly these files and links, nothing outside /usr ----
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' |
  sed 's|^\./|/|' | sort >"$work/contents"
echo "package contents:"
sed 's/^/  /' "$work/contents"
sort >"$work/expected" <<'EOF'
/usr/bin/vidorra
/usr/lib/vidorra/vidorra
/usr/lib/vidorra/mplayer -> ../../bin/mplayer
/usr/lib/vidorra/icons/vidorra-16.png
/usr/lib/vidorra/icons/vidorra-32.png
/usr/lib/vidorra/icons/vidorra-48.png
/usr/lib/vidorra/icons/vidorra-64.png
/usr/lib/vidorra/icons/vidorra-128.png
/usr/lib/vidorra/icons/vidorra-256.png
/usr/share/applications/vidorra.desktop
/usr/share/mime/packages/vidorra.xml
/usr/share/metainfo/example.vidorra.vidorra.metainfo.xml
/usr/share/icons/hicolor/16x16/apps/vidorra.png
/usr/share/icons/hicolor/32x32/apps/vidorra.png
/usr/share/icons/hicolor/48x48/apps/vidorra.png
/usr/share/icons/hicolor/64x64/apps/vidorra.png
/usr/share/icons/hicolor/128x128/apps/vidorra.png
/usr/share/icons/hicolor/256x256/apps/vidorra.png
/usr/share/icons/hicolor/scalable/apps/vidorra.svg
/usr/share/man/man1/vidorra.1.gz
/usr/share/doc/vidorra/copyright
/usr/share/doc/vidorra/changelog.gz
EOF
check "the package holds exactly the expected files" diff -u "$work/expected" "$work/contents"
check "every path is under /usr" \
  bash -c '! dpkg-deb --contents "$1" | awk "{ print \$6 }" | grep -v -E "^\./(usr/.*)?$"' _ "$deb"

# ---- Its control fields ----
field() { dpkg-deb --field "$deb" "$1"; }
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Section Priority
# The package depends on the exact version of the player the build was made for: the program
# accepts no other build.
owner=$(dpkg-query --search "$player" | sed -n "s|^\([^ :,]*\)\(:[^ :,]*\)\?: $player\$|\1|p" | head -n 1)
version=$(dpkg-query --show --showformat='${Version}' "$owner")
check "Depends names $owner (= $version)" \
  grep -qxF "$owner (= $version)" <<<"$(field Depends | sed 's/, */\n/g')"
check "Depends holds the computed library dependencies" \
  grep -qE '(^|, )libgtk-3-0 \(>= [^)]+\)' <<<"$(field Depends)"
check "Recommends the icon theme of the message boxes" \
  test "$(field Recommends)" = adwaita-icon-theme
# The caches are the triggers' business: no maintainer scripts of our own.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort >"$work/control"
check "the control archive holds control and md5sums only" \
  test "$(tr '\n' ' ' <"$work/control")" = "control md5sums "

# ---- Lintian: no error and no warning; the rest is printed ----
lintian --fail-on error,warning --display-info --pedantic "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
echo "lintian --display-info --pedantic:"
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/  /'
check "lintian finds no error and no warning" test "$lintian_status" -eq 0

# ---- The state before: what the install must give back ----
state() {
  dpkg-query --show --showformat='${Package}:${Architecture} ${Version} ${db:Status-Abbrev}\n' | sort
}
# Under /usr, but not the build tree when it is checked out there.
ours_under_usr() {
  find /usr -path "$build" -prune -o -path '*vidorra*' -print 2>/dev/null | sort
}
state >"$work/state-before"
ours_under_usr >"$work/usr-before"
# A file named as a Bink video but with other contents, in both letter cases: a glob makes it
# one, not its contents. (shared-mime-info may know the same glob already, so before and after
# are shown, not checked; that the database was rebuilt is checked by its time stamp.)
mkdir -p "$work/files"
printf 'not a video\n' >"$work/files/clip.bik"
printf 'not a video\n' >"$work/files/CLIP.BIK"
bink=video/vnd.radgamettools.bink
# xdg-mime asks GIO, which reads the shared MIME database; without a desktop it would ask
# file(1), which knows no glob.
filetype() { XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$1"; }
for name in clip.bik CLIP.BIK; do echo "before: $name is $(filetype "$work/files/$name")"; done
stamp() { stat -c %y "$1" 2>/dev/null; }
mime_stamp=$(stamp /usr/share/mime/mime.cache)

# apt-get would fetch what the package needs and leave it behind after the purge: install only
# when the package itself is all it would install.
$SUDO apt-get install -s "${apt_options[@]}" "$deb" >"$work/simulate.log" 2>&1
sed -n 's/^Inst \([^ ]*\).*/\1/p' "$work/simulate.log" >"$work/would-install"
if [ "$(cat "$work/would-install")" != vidorra ]; then
  cat "$work/simulate.log" >&2
  fail "apt-get would install more than vidorra: $(tr '\n' ' ' <"$work/would-install")"
  exit 1
fi

# ---- Install ----
echo "apt-get install $deb"
installed_by_us=1
if ! $SUDO apt-get install "${apt_options[@]}" "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "apt-get install"
  exit 1
fi
grep -E '^(Unpacking|Setting up|Processing triggers)' "$work/install.log" | sed 's/^/  /'
check "the launcher is /usr/bin/vidorra" test -x /usr/bin/vidorra
check "the player link leads to $player" test "$(readlink -f /usr/lib/vidorra/mplayer)" = "$player"
check "the manual page is found" test "$(man -w vidorra 2>/dev/null)" = /usr/share/man/man1/vidorra.1.gz
for name in clip.bik CLIP.BIK; do
  echo "installed: $name is $(filetype "$work/files/$name")"
  check "$name is a Bink video, the package's MIME type" test "$(filetype "$work/files/$name")" = "$bink"
done
check "the shared MIME database was rebuilt by its trigger" \
  test "$(stamp /usr/share/mime/mime.cache)" != "$mime_stamp"
mime_stamp=$(stamp /usr/share/mime/mime.cache)
check "the icon theme's cache holds the icon" \
  bash -c 'gtk-update-icon-cache --validate /usr/share/icons/hicolor >/dev/null && grep -q vidorra /usr/share/icons/hicolor/icon-theme.cache'

# The desktop entry, found as a desktop finds it (by its id, vidorra.desktop), starts the
# installed program.
timeout 30 gtk-launch vidorra >"$work/gtk-launch.log" 2>&1 &
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Vidorra$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -n "$window" ]; then
  launched=$(xdotool getwindowpid "$window" 2>/dev/null)
  check "the desktop entry starts /usr/lib/vidorra/vidorra" \
    test "$(readlink "/proc/$launched/exe" 2>/dev/null)" = /usr/lib/vidorra/vidorra
  kill -TERM "$launched" 2>/dev/null
  for _ in $(seq 50); do [ -d "/proc/$launched" ] || break; sleep 0.1; done
else
  cat "$work/gtk-launch.log" >&2
  fail "gtk-launch vidorra showed no window"
fi
wait

# ---- The installed desktop files, as the validators of desktops and software centres read them
desktop-file-validate /usr/share/applications/vidorra.desktop 2>&1 | sed 's/^/  /'
check "desktop-file-validate finds nothing in the installed desktop entry" \
  test -z "$(desktop-file-validate /usr/share/applications/vidorra.desktop 2>&1)"
appstreamcli validate --no-net /usr/share/metainfo/example.vidorra.vidorra.metainfo.xml 2>&1 |
  sed 's/^/  /'
check "appstreamcli accepts the installed AppStream record" \
  appstreamcli validate --no-net /usr/share/metainfo/example.vidorra.vidorra.metainfo.xml

# ---- The file manager's ways: the desktop entry given a file, and the type's default opener.
# Each must start the installed program playing that very file: its player's last argument.
media=$(grep -E '^VIDORRA_MEDIA_DIR:' "$build/CMakeCache.txt" | cut -d= -f2-)
sample=$(readlink -f "$media/tvrncove.bik" 2>/dev/null)
# Whether a player run of the installed program plays $1 (its last argument), waited for; the
# program is then $launched, which the way out ends too.
playing() {
  local pid parent args
  for _ in $(seq 100); do
    for pid in $(pgrep -x mplayer); do
      parent=$(ps -o ppid= -p "$pid" | tr -d ' ')
      [ "$(readlink "/proc/$parent/exe" 2>/dev/null)" = /usr/lib/vidorra/vidorra ] || continue
      args=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null)
      if grep -q -- '^-wid$' <<<"$args" && [ "$(tail -n 1 <<<"$args")" = "$1" ]; then
        launched=$parent
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}
end_program() {
  [ -n "$launched" ] && [ -d "/proc/$launched" ] || return 0
  kill -TERM "$launched" 2>/dev/null
  for _ in $(seq 50); do [ -d "/proc/$launched" ] || break; sleep 0.1; done
  launched=""
}
if [ -f "$sample" ]; then
  cp "$sample" "$work/files/played clip.bik"
  timeout 30 gtk-launch vidorra "$work/files/played clip.bik" >"$work/launch-file.log" 2>&1 &
  check "gtk-launch vidorra FILE plays the file" playing "$work/files/played clip.bik"
  end_program
  wait
  # Vidorra the default for Bink videos, in this run's own settings.
  XDG_CURRENT_DESKTOP=GNOME xdg-mime default vidorra.desktop "$bink"
  echo "default for $bink: $(XDG_CURRENT_DESKTOP=GNOME xdg-mime query default "$bink")"
  timeout 30 gio open "$work/files/played clip.bik" >"$work/gio-open.log" 2>&1 &
  check "gio open FILE with Vidorra the type's default plays the file" \
    playing "$work/files/played clip.bik"
  end_program
  wait
elif [ "${CI:-}" = true ]; then
  fail "the file manager's ways: no sample video in $media"
else
  echo "SKIP the file manager's ways: no sample video in $media"
  played=no
fi

# ---- Play: the installed program, through the Open dialog, checked by the client area's
# pixels (the real-window suite, started through /usr/bin/vidorra) ----
if [ -f "$media/credits.bik" ] && [ -f "$media/tvrncove.bik" ]; then
  if VIDORRA_TEST_LAUNCHER=/usr/bin/vidorra GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    timeout 240 "$build/tests/real/window/window_x11_tests" '--gtest_filter=-Layouts/*:DesktopTest.*:MonitorTest.*' \
    >"$work/play.log" 2>&1; then
    grep -E '^\[ +(OK|PASSED) +\]|screenshot:' "$work/play.log" | sed 's/^/  /'
    ok "the installed program plays the samples through the Open dialog"
  else
    cat "$work/play.log" >&2
    fail "the installed program in the X session"
  fi
elif [ "${CI:-}" = true ]; then
  fail "playing: no sample videos in $media"
else
  echo "SKIP playing: no sample videos in $media"
  played=no
fi

# ---- Purge: nothing of it left, the machine as before ----
echo "apt-get purge vidorra"
if $SUDO apt-get purge "${apt_options[@]}" vidorra >"$work/purge.log" 2>&1; then
  grep -E '^(Removing|Purging|Processing triggers)' "$work/purge.log" | sed 's/^/  /'
  installed_by_us=0
else
  cat "$work/purge.log" >&2
  fail "apt-get purge"
fi
if known_to_dpkg; then fail "dpkg still knows vidorra"; else ok "vidorra is no longer known to dpkg"; fi
ours_under_usr >"$work/usr-after"
check "nothing of the package is left under /usr" diff -u "$work/usr-before" "$work/usr-after"
state >"$work/state-after"
check "the installed packages are as before" diff -u "$work/state-before" "$work/state-after"
for name in clip.bik CLIP.BIK; do echo "purged: $name is $(filetype "$work/files/$name")"; done
check "the shared MIME database was rebuilt again" \
  test "$(stamp /usr/share/mime/mime.cache)" != "$mime_stamp"
check "the icon theme's cache no longer holds the icon" \
  bash -c '! grep -q vidorra /usr/share/icons/hicolor/icon-theme.cache'

if [ "$failures" -gt 0 ]; then
  echo "package: checks FAILED"
elif [ "${played:-}" = no ]; then
  echo "SKIP playing: no sample videos in $media; every other check passed"
  exit 77
else
  echo "package: all checks passed"
fi
[ "$failures" -eq 0 ]
