#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it: its control fields (the
# run-time libraries found by dpkg-shlibdeps among the dependencies) and its files, all under
# /usr, nothing of the build or the tests; its licence, changelog and pages as Debian keeps
# them; its programs hardened; and, where lintian is installed, lintian's report without an
# error or a warning.
#   package_test.sh BUILD_DIR VERSION FORTIFY COMPILER
# FORTIFY is ON where the build compiles with _FORTIFY_SOURCE (cmake/Hardening.cmake);
# COMPILER is CMake's name of the C++ compiler (GNU, Clang).
set -euo pipefail
build=$(realpath "$1")
version=$2
fortify=${3:?usage: package_test.sh BUILD_DIR VERSION FORTIFY COMPILER}
compiler=${4:?usage: package_test.sh BUILD_DIR VERSION FORTIFY COMPILER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >cpack.out 2>&1) ||
  { cat "$work/cpack.out"; exit 1; }
debs=("$work"/zt-timeline_"$version"_*.deb)
[ -f "${debs[0]}" ] || { ls "$work"; echo "no zt-timeline_${version}_*.deb"; exit 1; }
deb=${debs[0]}
fail=0
problem() { echo "$*"; fail=1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zt-timeline ] || problem "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || problem "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || problem "Architecture"
[ -n "$(field Maintainer)" ] || problem "no Maintainer"
# Read whole before they are looked at: a reader that stops early (grep -q, head) would make
# the writer fail on a closed pipe, which pipefail counts as a failed check.
description=$(field Description)
grep -q "ancestors" <<<"${description%%$'\n'*}" || problem "Description: ${description%%$'\n'*}"
# The long description is there and each of its lines is within Debian's width.
[ "$(wc -l <<<"$description")" -gt 3 ] || problem "no long description"
awk 'length > 80 { bad = 1 } END { exit bad }' <<<"$description" || problem "a description line over 80"
depends=$(field Depends)
for lib in libc6 libstdc++6 libsqlite3-0 libncursesw6 libpng16-16 libcairo2 libpango-1.0-0; do
  grep -q "\b$lib\b" <<<"$depends" || problem "Depends lacks $lib: $depends"
done

for font in fonts-dejavu-core fonts-noto-core fonts-noto-cjk; do
  grep -q "\b$font\b" <<<"$(field Recommends)" || problem "Recommends lacks $font: $(field Recommends)"
done

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | sort >"$work/files"
for f in /usr/bin/zt-timeline /usr/bin/zt-setup /usr/bin/zt-import /usr/bin/zt-preview \
         /usr/bin/zt-chart \
         /usr/share/zt-timeline/demo-family.ged /usr/share/zt-timeline/language.txt \
         /usr/share/zt-timeline/events.txt /usr/share/zt-timeline/sideways_glyphs.txt \
         /usr/share/man/man1/zt-timeline.1.gz /usr/share/man/man1/zt-setup.1.gz \
         /usr/share/man/man1/zt-import.1.gz /usr/share/man/man1/zt-preview.1.gz \
         /usr/share/man/man1/zt-chart.1.gz /usr/share/doc/zt-timeline/README.md \
         /usr/share/doc/zt-timeline/docs/gedcom-import.md \
         /usr/share/doc/zt-timeline/docs/zt-chart.md /usr/share/doc/zt-timeline/copyright \
         /usr/share/doc/zt-timeline/changelog.gz; do
  grep -qx "$f" "$work/files" || problem "the package lacks $f"
done
grep -v '^/usr\(/\|$\)' "$work/files" | grep -vx / && problem "files outside /usr"
grep -E '/usr/local|_test|_tests|bench|fuzz|\.a$|\.h$' "$work/files" && problem "build leftovers"
# Binaries stripped, as Debian ships them.
dpkg-deb -x "$deb" "$work/root"
for p in "$work"/root/usr/bin/*; do
  sections=$(readelf -S "$p")
  grep -q '\.symtab' <<<"$sections" && problem "$(basename "$p") is not stripped"
  grep -q '\.comment' <<<"$sections" && problem "$(basename "$p") keeps its .comment section"
done
# The licence in Debian's machine-readable form; the changelog's latest entry is this version,
# compressed without a name or a time (the same bytes at every build); the pages name the
# package's documentation folder.
doc=$work/root/usr/share/doc/zt-timeline
grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$doc/copyright" || problem "copyright is not in the machine-readable format"
grep -qx "License: Apache-2.0" "$doc/copyright" || problem "copyright names no Apache-2.0"
zcat "$doc/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  problem "the changelog's latest entry is not $version"
# gzip's header: byte 3 the flags (8: a name follows), bytes 4-7 the time.
read -r -a header < <(od -An -tu1 -j3 -N5 "$doc/changelog.gz")
[ $((header[0] & 8)) -eq 0 ] && [ "${header[*]:1}" = "0 0 0 0" ] ||
  problem "changelog.gz carries a name or a time: ${header[*]}"
zcat "$work/root/usr/share/man/man1/zt-chart.1.gz" |
  grep -qF "/usr/share/doc/zt-timeline/docs/zt-chart.md" ||
  problem "zt-chart.1 does not name /usr/share/doc/zt-timeline"
# Hardened as Debian builds its packages: PIE, stack protector, checked C library calls, full
# RELRO and immediate binding. Not asked: the control-flow marking, which the linker gives a
# program only when every object has it, and Debian 12's C start files (Scrt1.o, crti.o) have
# none. The checked calls are asked only where the build makes them with g++: an unoptimised
# or sanitizer build leaves them out, and for clang++ the C library's C++ headers check no
# call of the printf family (that needs a builtin of g++), so most programs end with none;
# nor of zt-preview, whose one C library call reads into a buffer its own size, which the
# headers prove safe while compiling and so leave as it is.
command -v hardening-check >/dev/null ||
  { echo "hardening-check (devscripts) is missing: run scripts/install-deps.sh"; exit 1; }
for p in "$work"/root/usr/bin/*; do
  skip=(--nocfprotection)
  if [ "$fortify" != ON ] || [ "$compiler" != GNU ] || [ "$(basename "$p")" = zt-preview ]; then
    skip+=(--nofortify)
  fi
  report=$(hardening-check "${skip[@]}" "$p") || problem "$(basename "$p") is not hardened:
$report"
done
# Debian's own check of a package. Any error or warning fails; an override would need its
# reason written beside it in the package's lintian overrides.
if command -v lintian >/dev/null; then
  report=$(lintian --fail-on error,warning --no-tag-display-limit "$deb" 2>&1) ||
    problem "lintian: $report"
else
  echo "lintian is not installed (scripts/install-deps.sh installs it): not run on the package"
fi
[ $fail -eq 0 ] && echo "$(basename "$deb") is whole: $(wc -l <"$work/files") paths"
exit $fail
