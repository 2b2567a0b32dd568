#!/usr/bin/env bash
# Builds the import's tests with ThreadSanitizer into the folder given (default build-tsan) and
# runs those of its threads: the ordered pipeline alone, and the import through it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-tsan}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_TSAN=ON -DZT_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target zt_gedcom_tests
# Any report of a race fails the test that made it.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 \
  -R '^(OrderedPipeline|ImportThreads|Import)\.'
