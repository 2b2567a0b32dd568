# Helpers for the real-terminal tests: the program runs in a detached tmux session of 80x25,
# keys are sent as a person types them, and the pane is captured as text.
set -euo pipefail

: "${ZT_BIN:?set ZT_BIN to the folder holding zt-timeline}"
: "${ZT_SETUP:?set ZT_SETUP to the zt-setup program}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
socket="zt-smoke-$$"
work="$(mktemp -d)"
tm() { tmux -L "$socket" "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- pane ---" >&2
  tm capture-pane -p -t zt 2>/dev/null >&2 || true
  exit 1
}

# Starts a command in a fresh 80x25 pane, in the working folder, with the terminal settings
# recorded before and after it runs.
start() {
  local cmd="$1"
  tm -f /dev/null new-session -d -s zt -x 80 -y 25 \
    "trap : INT; cd '$work' && stty -g > stty.before; $cmd; echo \"EXIT=\$?\"; stty -g > stty.after; sleep 600"
  tm set-option -t zt status off >/dev/null
  tm set-option -t zt remain-on-exit on >/dev/null
}

# Waits until the pane shows the text (up to about 30 seconds: sanitizer builds are slow).
wait_for() {
  local text="$1"
  for _ in $(seq 1 300); do
    if tm capture-pane -p -t zt | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed: $text"
}

keys() { tm send-keys -t zt "$@"; }
pane() { tm capture-pane -p -t zt; }
pane_with_colours() { tm capture-pane -p -e -t zt; }

terminal_restored() {
  for _ in $(seq 1 150); do [ -s "$work/stty.after" ] && break; sleep 0.1; done
  [ -s "$work/stty.after" ] || fail "the program did not end"
  cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal settings were not restored"
  [ "$(tm display-message -p -t zt '#{alternate_on}')" = "0" ] || fail "still on the alternate screen"
}

# The five chart questions, each answered with its default.
answer_chart_questions() {
  for _ in 1 2 3 4 5; do keys Enter; sleep 0.15; done
}

# From the closing prompt with a file as the destination: another chart, of person 1, printed
# regularly into the file with every default; the caller waits for what comes next.
chart_person_one_to_file() {
  keys T Enter
  wait_for "Output will go to file:"
  keys Enter
  wait_for "ancestors of"
  keys 1 Enter
  sleep 0.3
  answer_chart_questions
  wait_for "1=regular print"
  keys Enter
  wait_for "(R)egular print"
  keys Enter
  wait_for "Left margin"
  keys Enter  # margin
  wait_for "Print how many characters"
  keys Enter  # width
}
