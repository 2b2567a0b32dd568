#!/usr/bin/env bash
# A working folder the user may only read: the demo family charted by zt-chart and, in a real
# terminal, by zt-timeline, run by a user who may not write there. Root may write anywhere, so
# under root the programs run as nobody in a folder only root may write; any other user runs
# them in a folder made read-only for its owner. The chart comes out, the work file lies in a
# private folder that goes at the end (and on a signal), and nothing in the folder changes.
source "$(dirname "$0")/lib.sh"
: "${ZT_CHART:?set ZT_CHART to the zt-chart program}"

family="$work/family"
make_demo_family_folder "$family"
tmp="$work/tmp"  # the reader's $TMPDIR
mkdir "$tmp"
if [ "$(id -u)" = 0 ]; then
  id nobody >/dev/null 2>&1 || fail "there is no user nobody to run the programs as"
  as_reader=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
  chmod 755 "$work"
  # The programs where nobody may run them: a build under /root is out of its reach.
  mkdir "$work/bin"
  cp "$ZT_CHART" "$ZT_BIN/zt-timeline" "$work/bin/"
  chmod 755 "$work/bin" "$work/bin/"*
  ZT_CHART="$work/bin/zt-chart"
  ZT_BIN="$work/bin"
  chmod 1777 "$tmp"
  chmod -R u=rwX,go=rX "$family"
else
  as_reader=()
  chmod -R a-w "$family"
fi
trap 'chmod -R u+w "$family" 2>/dev/null; cleanup' EXIT

listing() { (cd "$family" && find . -printf '%p %y %m %s %T@ %C@\n' | sort); }
before="$(listing)"
# The root of the chart of person 1: the first person of the file, as the chart writes names.
root_name="$(awk '/^0 @I1@ INDI/ { on = 1; next } on && /^1 NAME / { sub(/^1 NAME /, "");
  gsub("[/\r]", ""); print; exit }' "$(dirname "$0")/../../data/demo-family.ged")"
[ -n "$root_name" ] || fail "no name for person 1 in the demo family"

# 1. zt-chart: the chart as text, with its root, and nothing left in $TMPDIR.
(cd "$family" && "${as_reader[@]}" env TMPDIR="$tmp" "$ZT_CHART" 1 --rows 200 -o "$tmp/chart.txt") \
  2>"$work/chart.err" || fail "zt-chart failed: $(cat "$work/chart.err")"
# Only the word on what 200 rows leave out, nothing about the folder.
grep -v ' shown' "$work/chart.err" | grep -q . && fail "zt-chart said: $(cat "$work/chart.err")"
grep -qF "$root_name" "$tmp/chart.txt" || fail "the chart lacks $root_name"
[ "$(ls -A "$tmp")" = "chart.txt" ] || fail "zt-chart left in \$TMPDIR: $(ls -A "$tmp")"
echo "zt-chart: ok"

# 2. zt-timeline: the same chart on the screen, then stop.
start "(cd '$family' && exec ${as_reader[*]} env TMPDIR='$tmp' '$ZT_BIN/zt-timeline')"
chart_person_one
wait_for "Use arrow keys to shift"
# The first window is the chart's first rows (below zt-chart's blank first line), 80 columns.
expected="$(sed -n '2,23p' "$tmp/chart.txt" | while IFS= read -r line; do
  printf '%s\n' "${line:0:80}"; done | sed 's/ *$//')"
shown="$(steady_pane | sed -n '1,22p' | sed 's/ *$//')"
[ "$shown" = "$expected" ] || fail "the screen is not the chart; expected:
$expected"
ls -d "$tmp"/zt-work-* >/dev/null 2>&1 || fail "no private folder holds the work file"
keys Escape
wait_for "Press enter to run ZT.EXE"
keys S Enter
wait_for "EXIT=0"
terminal_restored
[ "$(ls -A "$tmp")" = "chart.txt" ] || fail "zt-timeline left in \$TMPDIR: $(ls -A "$tmp")"
stop_server
echo "zt-timeline: ok"

# 3. Ended by a signal while the chart is shown: the private folder goes too.
rm -f "$work"/stty.*
start "(cd '$family' && exec ${as_reader[*]} env TMPDIR='$tmp' '$ZT_BIN/zt-timeline')"
chart_person_one
wait_for "Use arrow keys to shift"
ls -d "$tmp"/zt-work-* >/dev/null 2>&1 || fail "no private folder holds the work file"
shell_pid="$(tm display-message -p -t zt '#{pane_pid}')"
pid="$(pgrep -P "$shell_pid" -x zt-timeline)" || fail "no process to end"
kill -TERM "$pid"
wait_for "EXIT="
terminal_restored
[ "$(ls -A "$tmp")" = "chart.txt" ] || fail "a signal left in \$TMPDIR: $(ls -A "$tmp")"
stop_server
echo "zt-timeline ended by a signal: ok"

[ "$(listing)" = "$before" ] || fail "the folder changed: $(diff <(echo "$before") <(listing))"
echo "read-only smoke: ok"
