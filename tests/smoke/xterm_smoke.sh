#!/usr/bin/env bash
# zt-timeline in xterm as Debian starts it (TERM=xterm, Alt sending the eighth bit unless the
# program asks otherwise) on a virtual X display, keys pressed on the X keyboard: Delete, an
# Alt macro recorded and typed back, a mouse click answering a question and Esc out of the
# viewer; the person the macro typed is charted into a file, which shows every key did its
# part. The screen is read by xterm's own print action, bound to Ctrl+Shift+F12.
source "$(dirname "$0")/lib.sh"

make_demo_family_folder "$work/family"
x="$work/x"
mkdir "$x"

xvfb_pid="" xterm_pid=""
stop_x() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  cleanup
}
trap stop_x EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- xterm ---" >&2
  cat "$x/screen.txt" >&2 2>/dev/null || true
  exit 1
}

# A display of its own: the server picks a free number and writes it.
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$x/display" 2>"$x/xvfb.log" &
xvfb_pid=$!
until=$((SECONDS + 60))
while [ ! -s "$x/display" ] && [ $SECONDS -lt $until ]; do sleep 0.1; done
[ -s "$x/display" ] || fail "Xvfb did not start: $(cat "$x/xvfb.log")"
export DISPLAY=":$(head -n 1 "$x/display")"

# The program waits for "go": the pointer is placed on the window first, since every move of
# it later is a mouse report the program acts on.
env -u TMUX -u STY -u COLORTERM TERM=xterm xterm -geometry 80x25+0+0 -fa Mono -fs 10 \
  -xrm 'XTerm.vt100.translations: #override Ctrl Shift <Key>F12: print()' \
  -xrm "XTerm.vt100.printerCommand: cat > $x/print.tmp && mv $x/print.tmp $x/print.txt" \
  -xrm 'XTerm.vt100.printAttributes: 0' -xrm 'XTerm.vt100.printerAutoClose: true' \
  -e sh -c "cd '$work/family' && while [ ! -e '$x/go' ]; do sleep 0.1; done;
            stty -g > '$x/stty.before'; '$ZT_BIN/zt-timeline'; echo \$? > '$x/exit.tmp';
            stty -g > '$x/stty.after'; mv '$x/exit.tmp' '$x/exit'; sleep 600" \
  2>"$x/xterm.log" &
xterm_pid=$!
window=""
until=$((SECONDS + 60))
while [ -z "$window" ] && [ $SECONDS -lt $until ]; do
  window="$(xdotool search --pid "$xterm_pid" 2>/dev/null | head -n 1)" || true
  sleep 0.1
done
[ -n "$window" ] || fail "no xterm window: $(cat "$x/xterm.log")"
# No window manager: the keyboard goes to the window under the pointer.
xdotool mousemove --window "$window" 200 150
touch "$x/go"

# The xterm's screen as text, printed by xterm itself.
screen_text() {
  local until=$((SECONDS + 20))
  rm -f "$x/print.txt"
  xdotool key ctrl+shift+F12
  while [ ! -e "$x/print.txt" ] && [ $SECONDS -lt $until ]; do sleep 0.05; done
  cat "$x/print.txt" 2>/dev/null | tee "$x/screen.txt"
}
xwait_for() {
  local until=$((SECONDS + 60))
  while [ $SECONDS -lt $until ]; do
    grep -qF -- "$1" <<<"$(screen_text)" && return 0
    sleep 0.2
  done
  fail "xterm never showed: $1"
}
# Waits until a line of the screen matches the pattern (up to a minute).
xwait_line() {
  local until=$((SECONDS + 60))
  while [ $SECONDS -lt $until ]; do
    grep -qE -- "$1" <<<"$(screen_text)" && return 0
    sleep 0.2
  done
  fail "$2"
}
press() { xdotool key --delay 60 "$@"; }

# Delete: "12", back one, Delete leaves "1".
xwait_for "Show ancestors of"
xdotool type --delay 60 12
xwait_line "Show ancestors of +12 *$" "the typed digits did not show"
press Left Delete
xwait_line "Show ancestors of +1 *$" "Left and Delete did not leave 1"
# Alt+F10 records the field under Alt+A; emptied by Home and Delete, Alt+A types it again.
press alt+F10 alt+a Home Delete
xwait_line "Show ancestors of +$" "Home and Delete did not empty the field"
press alt+a
xwait_line "Show ancestors of +1 *$" "Alt+A did not type its macro"
press Return
# Four questions with Enter, the fifth with a quick click of the left button once it is asked.
for _ in 1 2 3 4; do
  sleep 0.3
  press Return
done
xwait_for "Include people and events"
xdotool click 1
xwait_for "Use arrow keys to shift"
press Escape
xwait_for "Press enter to run ZT.EXE"

# The same person charted into a file, then the end.
press F9
sleep 0.3
press T Return
xwait_for "Output will go to file:"
press Return
xwait_for "ancestors of"
press 1 Return
for _ in 1 2 3 4 5; do
  sleep 0.3
  press Return
done
for step in "1=regular print" "(R)egular print" "Left margin" "Print how many characters"; do
  xwait_for "$step"
  press Return
done
xwait_for "Press enter to run ZT.EXE"
press S Return
until=$((SECONDS + 60))
while [ ! -e "$x/exit" ] && [ $SECONDS -lt $until ]; do sleep 0.1; done
[ "$(cat "$x/exit" 2>/dev/null)" = 0 ] || fail "zt-timeline did not end with 0"
cmp -s "$x/stty.before" "$x/stty.after" || fail "terminal settings were not restored"

chart_file="$(ls "$work/family" | grep -E '^[0-9]{2}[A-Za-z*]{3}[0-9]{2}\.TXT$' | head -n 1)"
[ -n "$chart_file" ] || fail "no chart file was written"
grep -q "Emma" "$work/family/$chart_file" || fail "the chart file does not hold person 1"
echo "xterm smoke: ok"
