#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Windows player that ships with vidorra.exe: a 32-bit static mplayer.exe, made with
# MinGW-w64 (i686) from the MPlayer and FFmpeg source tarballs, offline, with only what Bink
# videos need. Prints the path of the built mplayer.exe.
#
#   packaging/build-player.sh [OPTIONS]
#     --out DIR            cache and work directory (default: build/player in the checkout, or
#                          VIDORRA_PLAYER_CACHE)
#     --sources DIR        directory holding the three tarballs below (default: ../shared/third-party
#                          beside the checkout, or VIDORRA_THIRD_PARTY)
#     --mplayer FILE       MPlayer source tarball
#     --ffmpeg FILE        FFmpeg upstream tarball (…orig.tar.xz)
#     --ffmpeg-debian FILE Debian's FFmpeg packaging tarball, whose patches are applied (optional
#                          when --ffmpeg names a tarball of its own: give "" for none)
#     --relink FILE        link the cached build's objects once more into FILE, to show that
#                          linking gives the same bytes (the work tree is kept for this)
#
# The result is cached: a build whose key (the tarballs' SHA-256, this script, the compilers'
# versions) equals the last one's prints the cached player at once. VIDORRA_JOBS sets make's -j.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
script="$here/$(basename "${BASH_SOURCE[0]}")"

# The MPlayer revision Debian 12 ships; its tarball has no checksum file of its own.
mplayer_sha256=2d065d1a8a03154c58bea2c36267535e6d65630d8e445aaa3ee384ef05fe0c2a

out=${VIDORRA_PLAYER_CACHE:-$top/build/player}
sources=${VIDORRA_THIRD_PARTY:-$top/../shared/third-party}
mplayer_tar=""
ffmpeg_tar=""
ffmpeg_debian_tar=unset
relink=""
jobs=${VIDORRA_JOBS:-$(nproc)}
cross=i686-w64-mingw32

while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    --sources) sources=$2; shift 2 ;;
    --mplayer) mplayer_tar=$2; shift 2 ;;
    --ffmpeg) ffmpeg_tar=$2; shift 2 ;;
    --ffmpeg-debian) ffmpeg_debian_tar=$2; shift 2 ;;
    --relink) relink=$2; shift 2 ;;
    *) echo "build-player: unknown option $1" >&2; exit 2 ;;
  esac
done

fail() { echo "build-player: $*" >&2; exit 1; }
sha() { sha256sum "$1" | cut -d' ' -f1; }

pinned_mplayer=""
if [ -z "$mplayer_tar" ]; then
  mplayer_tar=$sources/mplayer-1.5-svn38408.tar.xz
  pinned_mplayer=yes
fi
dsc=""
if [ -z "$ffmpeg_tar" ]; then
  ffmpeg_tar=$sources/ffmpeg_5.1.9.orig.tar.xz
  [ "$ffmpeg_debian_tar" = unset ] && ffmpeg_debian_tar=$sources/ffmpeg_5.1.9-0+deb12u1.debian.tar.xz
  dsc=$sources/ffmpeg_5.1.9-0+deb12u1.dsc
fi
[ "$ffmpeg_debian_tar" = unset ] && ffmpeg_debian_tar=""
for f in "$mplayer_tar" "$ffmpeg_tar" ${ffmpeg_debian_tar:+"$ffmpeg_debian_tar"}; do
  [ -f "$f" ] || fail "no source tarball at $f"
done
for tool in "$cross-gcc" "$cross-ar" "$cross-strip" "$cross-windres" nasm make gcc flock; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
exec 9>"$out/.lock"
flock 9   # two builds that share a cache wait for each other instead of building twice

# Checks the tarballs: MPlayer's against the pinned hash, FFmpeg's against Debian's .dsc.
if [ -n "$pinned_mplayer" ] && [ "$(sha "$mplayer_tar")" != "$mplayer_sha256" ]; then
  fail "$mplayer_tar is not the MPlayer tarball this build is for"
fi
if [ -n "$dsc" ]; then
  [ -f "$dsc" ] || fail "no $dsc to check the FFmpeg tarballs against"
  for f in "$ffmpeg_tar" "$ffmpeg_debian_tar"; do
    grep -q "^ $(sha "$f") [0-9]* $(basename "$f")\$" "$dsc" ||
      fail "$f does not match $(basename "$dsc")"
  done
fi

key=$(
  {
    for f in "$mplayer_tar" "$ffmpeg_tar" ${ffmpeg_debian_tar:+"$ffmpeg_debian_tar"}; do sha "$f"; done
    sha "$script"
    "$cross-gcc" --version | head -n 1
    nasm -v
  } | sha256sum | cut -d' ' -f1)

work=$out/work
if [ -n "$relink" ]; then
  [ -f "$out/key" ] && [ "$(cat "$out/key")" = "$key" ] && [ -f "$work/mplayer/mplayer.exe" ] ||
    fail "no finished build in $out to link again"
  mkdir -p "$(dirname "$relink")"
  relink=$(cd "$(dirname "$relink")" && pwd)/$(basename "$relink")
  rm -f "$work/mplayer/mplayer.exe"
  make -C "$work/mplayer" -j"$jobs" mplayer.exe >"$out/relink.log" 2>&1 ||
    { tail -n 30 "$out/relink.log" >&2; fail "linking again failed"; }
  cp "$work/mplayer/mplayer.exe" "$relink"
  echo "$relink"
  exit 0
fi

# The files this player is built from, for the source archive that ships with it.
list_sources() {
  for f in "$mplayer_tar" "$ffmpeg_tar" ${ffmpeg_debian_tar:+"$ffmpeg_debian_tar"} ${dsc:+"$dsc"}; do
    echo "$(cd "$(dirname "$f")" && pwd)/$(basename "$f")"
  done >"$out/sources"
}

if [ -f "$out/key" ] && [ "$(cat "$out/key")" = "$key" ] && [ -f "$out/mplayer.exe" ]; then
  list_sources
  echo "$out/mplayer.exe"
  exit 0
fi

echo "build-player: building mplayer.exe in $out (-j$jobs)" >&2
started=$SECONDS
rm -rf "$work" "$out/key" "$out/mplayer.exe"
mkdir -p "$work/src" "$work/ffmpeg-dist"
log=$out/build.log
: >"$log"
run() { "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "failed: $*"; }; }

# Paths of this machine stay out of the binary, so that a build anywhere gives the same bytes:
# the compiler maps them away in file names (assertion messages name their source files), and
# the configure lines, which both projects build in, name only paths relative to the work tree.
mkdir "$work/bin"
for tool in gcc g++; do
  printf '#!/bin/sh\nexec %s -ffile-prefix-map=%s/= "$@"\n' "$(command -v "$cross-$tool")" "$work" \
    >"$work/bin/$cross-$tool"
  chmod +x "$work/bin/$cross-$tool"
done
export PATH="$work/bin:$PATH"

# FFmpeg as Debian ships it: the upstream tarball with Debian's patches in series order.
mkdir "$work/src/ffmpeg"
run tar -xf "$ffmpeg_tar" -C "$work/src/ffmpeg" --strip-components=1
if [ -n "$ffmpeg_debian_tar" ]; then
  run tar -xf "$ffmpeg_debian_tar" -C "$work/src/ffmpeg"
  if [ -f "$work/src/ffmpeg/debian/patches/series" ]; then
    while read -r patch _; do
      case $patch in ''|'#'*) continue ;; esac
      run patch -d "$work/src/ffmpeg" -p1 --batch --forward -i "debian/patches/$patch"
    done <"$work/src/ffmpeg/debian/patches/series"
  fi
fi
mkdir "$work/ffmpeg"
(
  cd "$work/ffmpeg"
  run ../src/ffmpeg/configure \
    --prefix=../ffmpeg-dist \
    --enable-cross-compile --cross-prefix="$cross-" --arch=x86 --cpu=i686 --target-os=mingw32 \
    --pkg-config=false --x86asmexe=nasm \
    --enable-static --disable-shared \
    --disable-autodetect --disable-everything --disable-programs --disable-doc \
    --disable-network --disable-debug --disable-avdevice --disable-avfilter --disable-postproc \
    --enable-w32threads \
    --enable-avcodec --enable-avformat --enable-swscale --enable-swresample \
    --enable-demuxer=bink --enable-decoder=bink,binkaudio_dct,binkaudio_rdft --enable-protocol=file
  run make -j"$jobs"
  run make install
)

# MPlayer against that FFmpeg, found through its pkg-config files.
mkdir "$work/mplayer"
run tar -xf "$mplayer_tar" -C "$work/mplayer" --strip-components=1
# A tree from Subversion has no VERSION file; the revision in the tarball's name gives the one the
# player reports, as a snapshot's does.
revision=$(basename "$mplayer_tar" | sed -n -E 's/.*svn([0-9]+).*/\1/p')
[ -n "$revision" ] && [ ! -f "$work/mplayer/VERSION" ] && echo "$revision" >"$work/mplayer/snapshot_version"
# Only FFmpeg's demuxer, which holds only Bink's: MPlayer's own demuxers would open other files
# named .bik and hand their streams to decoders this build leaves out, and a missing one can
# crash the player (a raw RGB AVI does, in init_video_codec). The raw and image demuxers are
# only ever used when an option names them, and stay.
demuxers=$work/mplayer/libmpdemux/demuxer.c
run sed -i -E '/^const demuxer_desc_t \*const demuxer_list\[\] = \{$/,/^\};$/{
  /^    &demuxer_desc_(rawaudio|rawvideo|mf|lavf_preferred|lavf),$/b
  /^    &demuxer_desc_[a-z0-9_]+,$/d
}' "$demuxers"
kept=$(sed -n '/^const demuxer_desc_t \*const demuxer_list\[\] = {$/,/^};$/p' "$demuxers" |
  sed -n -E 's/^ *&demuxer_desc_([a-z0-9_]+),$/\1/p' | tr '\n' ' ')
[ "$kept" = "rawaudio rawvideo mf lavf_preferred lavf " ] ||
  fail "the demuxer list of this MPlayer is not the one expected (kept: $kept)"
(
  cd "$work/mplayer"
  export PKG_CONFIG_LIBDIR="$work/ffmpeg-dist/lib/pkgconfig"
  run ./configure \
    --target=i686-mingw32 --enable-cross-compile \
    --cc="$cross-gcc" --host-cc=gcc --as="$cross-as" --ar="$cross-ar" --ranlib="$cross-ranlib" \
    --nm="$cross-nm" --strip="$cross-strip" --windres="$cross-windres" --yasm="" \
    --enable-static --enable-runtime-cpudetection \
    --disable-mencoder --disable-gui --disable-networking --disable-ffmpeg_a \
    --enable-direct3d --enable-directx --enable-gl --enable-win32waveout \
    --disable-matrixview --disable-sdl --disable-caca --disable-aa --disable-vesa --disable-tga --disable-pnm \
    --disable-md5sum --disable-yuv4mpeg --disable-vidix --disable-openal --disable-jack \
    --disable-tv --disable-pvr --disable-radio --disable-vcd --disable-bluray --disable-dvdnav \
    --disable-dvdread --disable-cdparanoia --disable-cddb --disable-smb --disable-live \
    --disable-nemesi --disable-librtmp --disable-ftp --disable-vstream --disable-unrarexec \
    --disable-win32dll --disable-qtx --disable-xanim --disable-real --disable-iconv \
    --disable-freetype --disable-fontconfig --disable-ass --disable-enca --disable-fribidi \
    --disable-libxml2 --disable-gnutls --disable-png --disable-mng --disable-jpeg --disable-gif \
    --disable-libcdio --disable-liblzo --disable-postproc --disable-libmpeg2 --disable-liba52 \
    --disable-mad --disable-mpg123 --disable-faad --disable-libvorbis --disable-tremor \
    --disable-speex --disable-theora --disable-libgsm --disable-libdv --disable-xvid \
    --disable-x264 --disable-mp3lame --disable-twolame --disable-toolame --disable-libopus \
    --disable-libilbc --disable-libdca --disable-musepack --disable-libopencore_amrnb \
    --disable-libopencore_amrwb --disable-libopenjpeg --disable-crystalhd --disable-libnut \
    --disable-ladspa --disable-libbs2b --disable-lirc --disable-lircc --disable-joystick \
    --extra-ldflags="-s -Wl,--no-insert-timestamp" \
    --extra-libs="-lws2_32"
  # The host tool codec-cfg includes FFmpeg's headers.
  run sed -i "s|^HOSTCFLAGS = |HOSTCFLAGS = -I../ffmpeg-dist/include |" config.mak
  run make -j"$jobs" mplayer.exe
)
# What the zip and the source archive need beside the player: the licences and versions.
rm -rf "$out/licences"
mkdir "$out/licences"
cp "$work/mplayer/LICENSE" "$out/licences/MPlayer-LICENSE"
cp "$work/mplayer/Copyright" "$out/licences/MPlayer-Copyright"
cp "$work/src/ffmpeg/COPYING.LGPLv2.1" "$out/licences/FFmpeg-COPYING.LGPLv2.1"
sed -n 's/^#define VERSION "\(.*\)-[^-]*-[^-]*"$/\1/p' "$work/mplayer/version.h" \
  >"$out/licences/mplayer-version"
cp "$work/src/ffmpeg/RELEASE" "$out/licences/ffmpeg-version"
cp "$work/mplayer/mplayer.exe" "$out/mplayer.exe.new"
mv "$out/mplayer.exe.new" "$out/mplayer.exe"
echo "$key" >"$out/key"
list_sources
echo "build-player: built in $((SECONDS - started)) s, $(stat -c %s "$out/mplayer.exe") bytes" >&2
echo "$out/mplayer.exe"
