#!/usr/bin/env bash
# Renders a manual page as man does and through groff with every warning on; any warning fails.
#   man_test.sh PAGE.1
set -euo pipefail
page=$1
warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1; MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
# The page renders to text at all (a page that lost its header renders to nothing).
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
grep -q "^NAME" <<<"$text" || { echo "$page renders no NAME"; exit 1; }
