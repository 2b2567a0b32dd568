#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, integration, end-to-end and the
# real-terminal (tmux) runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" --timeout 600
