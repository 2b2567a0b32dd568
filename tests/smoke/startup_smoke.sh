#!/usr/bin/env bash
# zt-timeline in a real terminal: the start-up and closing prompt in colour, keys answered,
# and the terminal left as it was after S, after Ctrl+C and after a hang-up.
source "$(dirname "$0")/lib.sh"

"$ZT_SETUP" "$work/folder" >/dev/null
work="$work/folder"

run_to_prompt() {
  start "$ZT_BIN/zt-timeline"
  # A new folder has no database: agree once to creating one; then the chart request comes
  # first, and an empty answer at its person prompt ends it.
  local created=0 skipped=0
  for _ in $(seq 1 300); do
    p="$(pane)"
    if grep -qF "Press enter to run ZT.EXE" <<<"$p"; then return 0; fi
    if [ $created -eq 0 ] && grep -qiE "create" <<<"$p"; then keys Y Enter; created=1; fi
    if [ $skipped -eq 0 ] && grep -qF "ancestors of" <<<"$p"; then keys Enter; skipped=1; fi
    sleep 0.1
  done
  fail "no closing prompt"
}

# 1. Stop with S: colour on screen, F9 steps the destination, terminal restored.
run_to_prompt
grep -q $'\e\[' <<<"$(pane_with_colours)" || fail "no colour in the pane"
before="$(pane | sed -n 23p)"
keys F9
wait_for_line_change 23 "$before"  # F9 steps the destination shown
# A terminal made smaller than 80x25 gets a message; made large again, the prompt is back.
tm resize-window -t zt -x 60 -y 20
wait_for "at least 80 columns by 25 rows"
tm resize-window -t zt -x 80 -y 25
wait_for "Press enter to run ZT.EXE"
keys s Enter
wait_for "EXIT=0"
terminal_restored
stop_server
echo "stop with S: ok"

# 2. Ctrl+C ends the program and restores the terminal.
rm -f "$work"/stty.*
run_to_prompt
keys C-c
wait_for "EXIT="
terminal_restored
stop_server
echo "Ctrl+C: ok"

# 3. A hang-up signal: the program ends at once and restores what it can.
rm -f "$work"/stty.*
run_to_prompt
shell_pid="$(tm display-message -p -t zt '#{pane_pid}')"
pid="$(pgrep -P "$shell_pid" -x zt-timeline)" || fail "no process to hang up"
kill -HUP "$pid"
wait_for "EXIT="
terminal_restored
kill -0 "$pid" 2>/dev/null && fail "the program is still running after SIGHUP"

# 4. A terminal without an alternate screen (the Linux console's entry): the program's screen
# is gone after S, no colour left and the shell on the last line.
stop_server
rm -f "$work"/stty.*
start "env TERM=linux $ZT_BIN/zt-timeline"
for _ in $(seq 1 300); do
  grep -qF "Press enter to run ZT.EXE" <<<"$(pane)" && break
  grep -qF "ancestors of" <<<"$(pane)" && keys Enter
  sleep 0.1
done
wait_for "Press enter to run ZT.EXE"
keys s Enter
wait_for "EXIT=0"
terminal_restored
[ "$(pane | grep -v '^EXIT=0$' | tr -d ' \n')" = "" ] || fail "the program's screen was left behind"
grep -q $'\e\[[0-9;]*4[0-7]m' <<<"$(pane_with_colours)" && fail "the blue paper was left behind"
[ "$(pane | sed -n 24p)" = "EXIT=0" ] || fail "the shell did not resume on the bottom line"
echo "no alternate screen: ok"

# 5. Standard input that is not a terminal: a clear error, status not 0.
set +e
out="$(cd "$work" && "$ZT_BIN/zt-timeline" </dev/null 2>&1)"
status=$?
set -e
[ $status -ne 0 ] || fail "zt-timeline without a terminal exited 0"
grep -qi "terminal" <<<"$out" || fail "no clear message without a terminal: $out"
echo "startup smoke: ok"
