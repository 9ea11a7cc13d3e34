#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a scratch prefix and checks the layout: the program in a directory of
# its own with the player link beside it, the launcher, the desktop entry, the icons, the
# MIME entry, the manual page and the documentation. Then the launcher, moved behind a link of
# its own, still finds the program.
#   check-install.sh BUILD_DIR PLAYER SIZE...
set -eu
build=$1
player=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

status=0
fail() {
  echo "FAIL $*" >&2
  status=1
}
check_file() { if [ -f "$prefix/$1" ]; then echo "ok   $1"; else fail "no file $1"; fi; }

[ -x "$prefix/lib/vidorra/vidorra" ] && echo "ok   lib/vidorra/vidorra" || fail "no program"
if [ -L "$prefix/lib/vidorra/mplayer" ] && [ "$(readlink "$prefix/lib/vidorra/mplayer")" = "$player" ]; then
  echo "ok   lib/vidorra/mplayer -> $player"
else
  fail "lib/vidorra/mplayer is not a link to $player"
fi
[ -x "$prefix/bin/vidorra" ] && echo "ok   bin/vidorra" || fail "no launcher"
check_file share/applications/vidorra.desktop
check_file share/mime/packages/vidorra.xml
check_file share/metainfo/example.vidorra.vidorra.metainfo.xml
check_file share/icons/hicolor/scalable/apps/vidorra.svg
check_file share/man/man1/vidorra.1.gz
check_file share/doc/vidorra/copyright
check_file share/doc/vidorra/changelog.gz
for size in "$@"; do
  icon="share/icons/hicolor/${size}x${size}/apps/vidorra.png"
  check_file "$icon"
  [ "$(identify -format '%wx%h' "$prefix/$icon")" = "${size}x${size}" ] || fail "$icon size"
done

# The launcher execs the program of its own prefix, also when started through a link. A stand-in
# program tells where it was started from.
cp -R "$prefix" "$work/copy"
# It passes the file it is given on, as one argument however it is spelt.
printf '#!/bin/sh\necho "started $0 with $# [$1]"\n' >"$work/copy/lib/vidorra/vidorra"
ln -s "$work/copy/bin/vidorra" "$work/link-to-launcher"
got=$("$work/link-to-launcher" 'a "clip" -vo x.bik')
want="started $work/copy/bin/../lib/vidorra/vidorra with 1 [a \"clip\" -vo x.bik]"
if [ "$got" = "$want" ]; then echo "ok   $got"; else fail "launcher: '$got', not '$want'"; fi
exit $status
