#!/bin/sh
# The install check: installs the build into a temporary DESTDIR, compares the
# files with what must be there, validates the desktop entry and the AppStream
# metadata, starts the installed program offscreen from an empty folder, with
# a home of its own and no per-user registry, to see it find its start sound
# and load the quiet button library through the installed system-wide
# registry, and builds the Debian package from the build to put it under
# lintian. Needs no root; everything it makes is under one temporary folder,
# removed at the end.
#
#   install-check.sh BUILD PREFIX BINDIR PLUGINDIR DATADIR MANDIR ID REGISTRY COMMAND...
#
# BINDIR... are relative to PREFIX, as GNUInstallDirs gives them (PLUGINDIR:
# the quiet button library's private folder); REGISTRY is the absolute
# system-wide registry; COMMAND... the installed commands, each with its man
# pages in English and Italian.
set -eu
build=$1 prefix=$2 bindir=$3 plugindir=$4 datadir=$5 mandir=$6 id=$7 registry=$8
shift 8
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
fail() { echo "install check: $*" >&2; exit 1; }

# What `cmake --install` runs, except that its list of installed files goes
# into the temporary folder too, not over the build's own.
sed "s#\"$build/\${CMAKE_INSTALL_MANIFEST}\"#\"$tmp/\${CMAKE_INSTALL_MANIFEST}\"#" "$build/cmake_install.cmake" \
  >"$tmp/cmake_install.cmake"
DESTDIR=$root cmake -P "$tmp/cmake_install.cmake" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "install failed"; }

# The files, exactly: nothing missing, nothing of the program's own libraries
# or headers besides.
p=$prefix
{
  for command in "$@"; do
    echo "$p/$bindir/$command"
    echo "$p/$mandir/man1/$command.1.gz"
    echo "$p/$mandir/it/man1/$command.1.gz"
  done
  for name in libQuietkey.so.1 libQuietkey.so.1.0; do echo "$p/$plugindir/$name"; done
  for name in copyright changelog.gz exchange-format.md file-format.md; do echo "$p/$datadir/doc/discario/$name"; done
  echo "$p/$datadir/discario/Data/discario.wav"
  echo "$p/$datadir/applications/$id.desktop"
  echo "$p/$datadir/metainfo/$id.metainfo.xml"
  for size in 16 24 32 48 64 128 256; do echo "$p/$datadir/icons/hicolor/${size}x$size/apps/$id.png"; done
  echo "$registry"
} | sed 's#//*#/#g' | sort >"$tmp/expected"
(cd "$root" && find . ! -type d | sed 's#^\.##') | sort >"$tmp/installed"
diff -u "$tmp/expected" "$tmp/installed" >&2 || fail "the installed files differ from the list (- missing, + unexpected)"

# The icons are PNG pictures of their size.
for size in 16 24 32 48 64 128 256; do
  icon=$root$p/$datadir/icons/hicolor/${size}x$size/apps/$id.png
  set -- $(od -An -tu1 -j16 -N8 "$icon")
  [ "$(od -An -c -j1 -N3 "$icon" | tr -d ' ')" = PNG ] && [ $(($1 << 24 | $2 << 16 | $3 << 8 | $4)) = "$size" ] &&
    [ $(($5 << 24 | $6 << 16 | $7 << 8 | $8)) = "$size" ] || fail "$icon is no ${size}x$size PNG"
done

desktop-file-validate "$root$p/$datadir/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root$p/$datadir/metainfo/$id.metainfo.xml" >"$tmp/appstream.log" 2>&1 ||
  { cat "$tmp/appstream.log" >&2; fail "appstreamcli validate"; }

# The registry names the library relative to its own folder, never the DESTDIR.
grep -q "$root" "$root$registry" && fail "$registry holds the DESTDIR path"

# The installed program, started from an empty folder, finds everything.
mkdir "$tmp/empty" "$tmp/home" "$tmp/runtime"
chmod 700 "$tmp/runtime"
out=$(cd "$tmp/empty" && env -u QUIETKEY_REGISTRY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
      HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_DIRS="$root$(dirname "$(dirname "$registry")")" \
      QT_QPA_PLATFORM=offscreen "$root$p/$bindir/discario" --check-install 2>"$tmp/stderr") ||
  { echo "$out"; cat "$tmp/stderr"; fail "discario --check-install failed"; } >&2
library=$(echo "$root$p/$plugindir/libQuietkey.so.1" | sed 's#//*#/#g')
echo "$out" | grep -qxF "Suono di avvio: $(echo "$root$p/$datadir/discario/Data/discario.wav" | sed 's#//*#/#g')" ||
  fail "the start sound was not found in the data folder: $out"
echo "$out" | grep -qxF "Pulsanti Quietkeyutton.Quietkeyutt: $library (dal registro $root$registry)" ||
  fail "the quiet button library was not loaded through $registry: $out"
made=$(find "$tmp/empty" "$tmp/home" -mindepth 1)
[ -z "$made" ] || fail "the program made files: $made"

# The package, made from this build as `make package` makes it, under lintian:
# no error and no warning.
cpack --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack could not make the package"; }
set -- "$tmp"/package/*.deb
[ -f "$1" ] || fail "cpack made no package: $(cat "$tmp/cpack.log")"
lintian --pedantic --fail-on error,warning "$1" >"$tmp/lintian.log" 2>&1 ||
  { cat "$tmp/lintian.log" >&2; fail "lintian has errors or warnings on $(basename "$1")"; }
echo "install check: $(wc -l <"$tmp/installed") files in place, both validators content, the installed program found its sound and loaded $library, lintian content with $(basename "$1")"
sed 's/^/  /' "$tmp/lintian.log"
