#!/usr/bin/env bash
# Every ending of zt-timeline in a real terminal leaves the terminal as it was and the last
# words readable: a bad language file, a declined database, a quit signal in the middle of a
# chart (its work file removed), and a chart file past the file-size limit.
source "$(dirname "$0")/lib.sh"

top="$work"

the_program_pid() {
  local shell_pid
  shell_pid="$(tm display-message -p -t zt '#{pane_pid}')"
  for _ in $(seq 1 50); do
    pgrep -P "$shell_pid" -x zt-timeline && return 0
    sleep 0.1
  done
  return 1
}

# 1. A language file that is too short ends at once: the words stay after the restore.
"$ZT_SETUP" "$top/short" >/dev/null
work="$top/short"
head -c 100 "$work/LANGUAGE.ZTG" >"$work/cut" && mv "$work/cut" "$work/LANGUAGE.ZTG"
start "$ZT_BIN/zt-timeline"
wait_for "EXIT=1"
terminal_restored
grep -qF "Invalid LANGUAGE.ZTG  file - use ZTWORDS.EXE" <<<"$(pane)" || fail "the reason was wiped"
stop_server
echo "short language file: ok"

# 2. Declining the database: both closing words stay readable.
"$ZT_SETUP" "$top/empty" >/dev/null
work="$top/empty"
start "$ZT_BIN/zt-timeline"
wait_for "to create an empty database"
keys Enter
wait_for "EXIT=0"
terminal_restored
grep -qF "No database was created." <<<"$(pane)" || fail "word 57 was wiped"
grep -qF "Set the data directory" <<<"$(pane)" || fail "word 40 was wiped"
stop_server
echo "declined database: ok"

# 3. SIGQUIT while the chart is on the screen: terminal and mouse back, work file gone.
make_demo_family_folder "$top/family"
work="$top/family"
start "$ZT_BIN/zt-timeline"
chart_person_one
wait_for "Use arrow keys to shift"
[ -e "$work/ZTTEMPAH.DAT" ] || fail "no work file while the chart is shown"
pid="$(the_program_pid)" || fail "no process to signal"
kill -QUIT "$pid"
wait_for "EXIT=131"
terminal_restored
[ "$(tm display-message -p -t zt '#{mouse_any_flag}')" = "0" ] || fail "mouse reporting left on"
[ ! -e "$work/ZTTEMPAH.DAT" ] || fail "the work file was left behind"
stop_server
echo "SIGQUIT: ok"

# 4. A chart file that grows past the file-size limit: reported as a full disk, and the
#    program goes on to the closing prompt instead of dying on SIGXFSZ.
rm -f "$work"/stty.*
start "ulimit -f 5; $ZT_BIN/zt-timeline"
wait_for "ancestors of"
keys Escape
wait_for "Press enter to run ZT.EXE"
keys F9 F9
sleep 0.3
chart_person_one_to_file
wait_for "error 61 (disk full)"
wait_for "Press enter to run ZT.EXE"
keys S Enter
wait_for "EXIT=0"
terminal_restored
stop_server
echo "endings smoke: ok"
