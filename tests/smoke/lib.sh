# Helpers for the real-terminal tests: the program runs in a detached tmux session of 80x25,
# keys are sent as a person types them, and the pane is captured as text.
#
# With ZT_TERMINAL=screen the same session runs in GNU screen (TERM=screen), attached in that
# pane as a person's terminal shows it: the keys pass through screen's own reading of its
# terminal (where it once held a lone Esc back), and what the program shows is read from
# screen's window by its hardcopy command.
set -euo pipefail

: "${ZT_BIN:?set ZT_BIN to the folder holding zt-timeline}"
: "${ZT_SETUP:?set ZT_SETUP to the zt-setup program}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
work="$(mktemp -d)"
# The server's socket lies in this run's own folder: no other run, nor another suite at the
# same time, can reach it or take its name. Each start has a new one (see stop_server).
sockets="$work"
server=0
tm() { tmux -S "$sockets/tmux-$server" "$@"; }
terminal="${ZT_TERMINAL:-tmux}"
# GNU screen's sockets lie in this run's folder too.
export SCREENDIR="$sockets/screens"
sc() { screen -S "zt-$server" "$@"; }
cleanup() {
  [ "$terminal" = screen ] && sc -X quit >/dev/null 2>&1
  tm kill-server 2>/dev/null || true
  rm -rf "$sockets"
}
trap cleanup EXIT

# Ends the tmux server and waits until its process is gone. The server exits some time after
# kill-server returns; a client that reaches it meanwhile is dropped ("server exited
# unexpectedly"), so the next start also takes a socket of its own.
stop_server() {
  local pid
  pid="$(tm display-message -p '#{pid}')" || fail "no tmux server to stop"
  [ "$terminal" = screen ] && { sc -X quit >/dev/null 2>&1 || true; }
  tm kill-server
  local until=$((SECONDS + 60))
  while running "$pid" && [ $SECONDS -lt $until ]; do sleep 0.1; done
  running "$pid" && fail "the tmux server did not end"
  server=$((server + 1))
}

# Whether the process runs: an ended one may stay a zombie a while before it is reaped.
running() {
  local state
  state="$(ps -o stat= -p "$1")" || return 1
  [[ "$state" != Z* ]]
}

fail() {
  echo "FAIL: $*" >&2
  echo "--- pane ---" >&2
  tm capture-pane -p -t zt >&2 2>/dev/null || true
  exit 1
}

# Starts a command in a fresh 80x25 pane, in the working folder, with the terminal settings
# recorded before and after it runs.
start() {
  local cmd="$1"
  local run="trap : INT; cd '$work' && stty -g > stty.before; $cmd; echo \"EXIT=\$?\"; stty -g > stty.after; sleep 600"
  if [ "$terminal" = screen ]; then
    # Screen's own defaults (no alternate screen for the programs in it), no start-up page.
    mkdir -p -m 700 "$SCREENDIR"
    printf 'startup_message off\ndefutf8 on\nterm screen\n' >"$sockets/screenrc"
    printf '%s\n' "$run" >"$sockets/run.sh"
    run="exec screen -c '$sockets/screenrc' -S zt-$server sh '$sockets/run.sh'"
  fi
  tm -f /dev/null new-session -d -s zt -x 80 -y 25 "$run"
  tm set-option -t zt status off >/dev/null
  tm set-option -t zt remain-on-exit on >/dev/null
}

# Waits until the pane shows the text: up to a minute by the clock, however slowly the checks
# themselves run (sanitizer builds on a loaded machine are slow).
wait_for() {
  local text="$1" until=$((SECONDS + 60))
  while [ $SECONDS -lt $until ]; do
    if grep -qF -- "$text" <<<"$(pane)"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed: $text"
}

# Waits until line LINE of the pane differs from TEXT (up to a minute).
wait_for_line_change() {
  local line="$1" text="$2" until=$((SECONDS + 60))
  while [ $SECONDS -lt $until ]; do
    [ "$(pane | sed -n "${line}p")" != "$text" ] && return 0
    sleep 0.1
  done
  fail "line $line stayed: $text"
}

# The pane once it has stopped changing: two captures a moment apart alike (up to a minute), so
# a screen caught half redrawn is never taken as what the program shows.
steady_pane() {
  local last now until=$((SECONDS + 60))
  last="$(pane)"
  while [ $SECONDS -lt $until ]; do
    sleep 0.2
    now="$(pane)"
    [ "$now" = "$last" ] && { printf '%s\n' "$now"; return 0; }
    last="$now"
  done
  fail "the pane never stopped changing"
}

keys() { tm send-keys -t zt "$@"; }
pane() {
  [ "$terminal" = screen ] || { tm capture-pane -p -t zt; return; }
  # The window as screen holds it; the copy is written by screen's server a moment later.
  local copy="$sockets/hardcopy.$BASHPID" until=$((SECONDS + 60)) last now
  rm -f "$copy"
  sc -X hardcopy "$copy" >/dev/null 2>&1 || true
  while [ ! -s "$copy" ] && [ $SECONDS -lt $until ]; do sleep 0.05; done
  last="$(tr -d '\0' <"$copy" 2>/dev/null)"
  while sleep 0.05; now="$(tr -d '\0' <"$copy")"; [ "$now" != "$last" ]; do last="$now"; done
  rm -f "$copy"
  printf '%s\n' "$now"
}
pane_with_colours() { tm capture-pane -p -e -t zt; }

terminal_restored() {
  local until=$((SECONDS + 60))
  while [ $SECONDS -lt $until ] && [ ! -s "$work/stty.after" ]; do sleep 0.1; done
  [ -s "$work/stty.after" ] || fail "the program did not end"
  cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal settings were not restored"
  if [ "$terminal" = screen ]; then
    # Screen gives its programs no alternate screen: the program's picture must be gone,
    # with nothing left but what the shell wrote after it.
    [ "$(pane | grep -v '^EXIT=' | tr -d ' \n')" = "" ] || fail "the program's screen was left behind"
  else
    [ "$(tm display-message -p -t zt '#{alternate_on}')" = "0" ] || fail "still on the alternate screen"
  fi
}

# The five chart questions, each answered with its default.
answer_chart_questions() {
  for _ in 1 2 3 4 5; do keys Enter; sleep 0.15; done
}

# At the person prompt: person 1, and the chart questions answered with their defaults; the
# caller waits for what comes next.
chart_person_one() {
  wait_for "ancestors of"
  keys 1 Enter
  sleep 0.3
  answer_chart_questions
}

# A working folder DIR holding the demo family, made by zt-setup; the caller makes it the work.
make_demo_family_folder() {
  local demo
  demo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/data/demo-family.ged"
  "$ZT_SETUP" "$1" --import "$demo" >/dev/null 2>&1 || fail "zt-setup --import failed"
}

# From the closing prompt with a file as the destination: another chart, of person 1, printed
# regularly into the file with every default; the caller waits for what comes next.
chart_person_one_to_file() {
  keys T Enter
  wait_for "Output will go to file:"
  keys Enter
  chart_person_one
  wait_for "1=regular print"
  keys Enter
  wait_for "(R)egular print"
  keys Enter
  wait_for "Left margin"
  keys Enter  # margin
  wait_for "Print how many characters"
  keys Enter  # width
}
