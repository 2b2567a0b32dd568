#!/usr/bin/env bash
# The install tests install from the build folder, which writes its install_manifest.txt and
# install_record.cmake; a person's own `cmake --install` from that folder is to stay
# uninstallable after the suite. Run before those tests (keep) and after them (restore).
#   keep_install_record.sh BUILD_DIR keep|restore
set -euo pipefail
build=$1
kept=$build/tests/kept-install-record
case $2 in
  keep)
    rm -rf "$kept"
    mkdir -p "$kept"
    for f in install_manifest.txt install_record.cmake; do
      if [ -e "$build/$f" ]; then cp -p "$build/$f" "$kept/$f"; fi
    done
    ;;
  restore)
    [ -d "$kept" ] || { echo "nothing was kept in $kept"; exit 1; }
    for f in install_manifest.txt install_record.cmake; do
      if [ -e "$kept/$f" ]; then cp -p "$kept/$f" "$build/$f"; else rm -f "$build/$f"; fi
    done
    rm -rf "$kept"
    ;;
  *) echo "usage: keep_install_record.sh BUILD_DIR keep|restore"; exit 2 ;;
esac
