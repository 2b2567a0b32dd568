#!/usr/bin/env bash
# Builds the programs, makes a working folder demo/ holding the demo family, and starts the
# timeline chart in it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zt-timeline zt-setup zt-import
if [ ! -e demo/ZTPERSON.DT5 ]; then
  build/bin/zt-setup demo --import data/demo-family.ged
fi
cd demo
exec ../build/bin/zt-timeline
