#!/usr/bin/env bash
# A genealogist's session in a real terminal: the demo family charted to the screen and
# scrolled in all four directions, then a second chart to a text file, then stop.
source "$(dirname "$0")/lib.sh"

make_demo_family_folder "$work/family"
work="$work/family"

start "$ZT_BIN/zt-timeline"
chart_person_one
wait_for "Use arrow keys to shift"
first="$(steady_pane)"

moved() {  # key, then the pane must differ from what it was
  local before until=$((SECONDS + 60))
  before="$(steady_pane)"
  keys "$1"
  while [ $SECONDS -lt $until ]; do
    [ "$(pane)" != "$before" ] && return 0
    sleep 0.1
  done
  fail "the $1 key did not move the chart"
}
moved Right
moved Left
# The pane may be caught half redrawn: the first window must come back within a while.
until=$((SECONDS + 60))
while [ "$(pane)" != "$first" ]; do
  [ $SECONDS -lt $until ] || fail "Left did not come back to the first window"
  sleep 0.1
done
moved Down
moved Up
keys Escape
wait_for "Press enter to run ZT.EXE"

# The second chart goes to a text file: F9 steps the destination from the screen to file A.
keys F9
sleep 0.3
chart_person_one_to_file
wait_for "Press enter to run ZT.EXE"
keys S Enter
wait_for "EXIT=0"
terminal_restored

chart_file="$(ls "$work" | grep -E '^[0-9]{2}[A-Za-z*]{3}[0-9]{2}\.TXT$' | head -n 1)"
[ -n "$chart_file" ] || fail "no chart file was written"
grep -q "Emma" "$work/$chart_file" || fail "the chart file does not hold the root person"
grep -q "|    |" "$work/$chart_file" || fail "the chart file has no year scale"
echo "chart smoke: ok"
