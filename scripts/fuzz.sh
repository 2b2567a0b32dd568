#!/usr/bin/env bash
# Runs every libFuzzer target of a ZT_FUZZ build for a bounded time each, starting from the
# seeds its replay program writes out (and, for the GEDCOM targets, the demo family). A crash,
# a failed check or a leak stops the run with the input that caused it kept in the run folder.
# Usage: scripts/fuzz.sh BUILD_DIR [SECONDS_EACH]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: scripts/fuzz.sh BUILD_DIR [SECONDS_EACH]}"
seconds="${2:-40}"
runs="$build/fuzz-runs"
# The import target builds a database folder per input: in memory its syncs cost nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
targets=(key_decoder_fuzz gedcom_reader_fuzz escp_interpreter_fuzz text_files_fuzz import_fuzz
  dos_path_fuzz options_file_fuzz alt_keys_fuzz letter_file_fuzz)
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/$t" ] || { echo "fuzz: $build/fuzz/$t is not built (configure with -DZT_FUZZ=ON)" >&2; exit 1; }
done
for t in "${targets[@]}"; do
  corpus="$runs/$t/corpus"
  rm -rf "$runs/$t"
  mkdir -p "$corpus"
  "$build/fuzz/${t}_replay" --write-seeds "$corpus"
  case "$t" in
    gedcom_reader_fuzz | import_fuzz) cp data/demo-family.ged "$corpus/" ;;
  esac
  echo "fuzz: $t for ${seconds}s"
  # -max_len keeps one input cheap enough for many runs in the time; -timeout catches a hang.
  (cd "$runs/$t" && "../../fuzz/$t" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 corpus 2>fuzz.log) || {
    tail -n 40 "$runs/$t/fuzz.log" >&2
    echo "fuzz: $t failed; the input is in $runs/$t" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$runs/$t/fuzz.log" | sed "s/^/  /"
done
