#!/usr/bin/env bash
# Renders a manual page as man does and through groff with every warning on; any warning fails.
# Its SEE ALSO names each other program of the suite and the documentation folder.
#   man_test.sh PAGE.1 DOCDIR PROGRAM...
set -euo pipefail
page=$1
docdir=$2
shift 2
warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1; MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
# The page renders to text at all (a page that lost its header renders to nothing).
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
grep -q "^NAME" <<<"$text" || { echo "$page renders no NAME"; exit 1; }
see_also=$(sed -n '/^SEE ALSO/,/^[A-Z]/p' <<<"$text")
for program in "$@"; do
  [ "$program" = "$(basename "$page" .1)" ] && continue
  grep -q "$program(1)" <<<"$see_also" || { echo "SEE ALSO does not name $program(1)"; fail=1; }
done
grep -q "$docdir" <<<"$see_also" || { echo "SEE ALSO does not name $docdir"; fail=1; }
exit "${fail:-0}"
