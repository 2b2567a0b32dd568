#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, integration, end-to-end and the
# real-terminal (tmux) runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
# A sanitizer build reports leaks of the system's font library, which no caller can free.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" --timeout 600
