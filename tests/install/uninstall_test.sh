#!/usr/bin/env bash
# The uninstall target against what `cmake --install` put in. Into a prefix that already holds
# somebody else's folders and file, installed twice, the uninstall leaves the prefix as it was:
# every file of the manifest gone, the folders the install made gone, the folders that were
# there kept (an empty one too), the other file untouched. The pages installed there name the
# prefix's own folders. A manifest written below a DESTDIR (as cpack's is) is refused without
# that DESTDIR, removing nothing of the real prefix, and with it removes only the staged files.
#   uninstall_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
snapshot() { (cd "$1" && find . | sort); }
uninstall() { cmake --build "$build" --target uninstall >"$work/uninstall.out" 2>&1; }

mkdir -p "$prefix/bin" "$prefix/share/man/man1"
echo "another program's page" >"$prefix/share/man/man1/other.1"
before=$(snapshot "$prefix")

cmake --install "$build" --prefix "$prefix" >/dev/null
# The second install finds every folder there; the uninstall still takes those the first made.
cmake --install "$build" --prefix "$prefix" >/dev/null
mapfile -t files <"$build/install_manifest.txt"
[ ${#files[@]} -ge 20 ] || { echo "the manifest lists ${#files[@]} files"; exit 1; }
for f in "${files[@]}"; do
  [[ "$f" == "$prefix"/* ]] || { echo "listed outside the prefix: $f"; exit 1; }
  [ -f "$f" ] || { echo "listed but not installed: $f"; exit 1; }
done
for f in share/doc/zt-timeline/copyright share/doc/zt-timeline/changelog.gz; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# The pages name the folders of this prefix, not those of the configured one.
zcat "$prefix/share/man/man1/zt-chart.1.gz" |
  grep -qF "$prefix/share/doc/zt-timeline/docs/zt-chart.md" ||
  { echo "zt-chart.1 does not name $prefix/share/doc/zt-timeline"; exit 1; }
zcat "$prefix/share/man/man1/zt-setup.1.gz" | grep -qF "$prefix/share/zt-timeline/language.txt" ||
  { echo "zt-setup.1 does not name $prefix/share/zt-timeline"; exit 1; }

uninstall || { cat "$work/uninstall.out"; exit 1; }
after=$(snapshot "$prefix")
[ "$after" = "$before" ] ||
  { echo "the prefix after the uninstall differs from before the install:";
    diff <(echo "$before") <(echo "$after") || true; exit 1; }

# A staged install over a real one: the manifest now names the real prefix's paths.
cmake --install "$build" --prefix "$prefix" >/dev/null
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
if uninstall; then
  echo "the uninstall took a staged manifest for the real prefix"; exit 1
fi
grep -qF "DESTDIR=$stage" "$work/uninstall.out" ||
  { cat "$work/uninstall.out"; echo "the refusal does not name the DESTDIR"; exit 1; }
for f in "${files[@]}"; do
  [ -f "$f" ] || { echo "the refused uninstall removed $f"; exit 1; }
  [ -f "$stage$f" ] || { echo "the refused uninstall removed $stage$f"; exit 1; }
done
DESTDIR=$stage uninstall || { cat "$work/uninstall.out"; exit 1; }
left=$(find "$stage$prefix" -mindepth 1)
[ -z "$left" ] || { echo "left below the staged prefix:"; echo "$left"; exit 1; }
for f in "${files[@]}"; do
  [ -f "$f" ] || { echo "the staged uninstall removed $f"; exit 1; }
done
echo "the uninstall removed the ${#files[@]} installed files and the folders made for them, no more"
