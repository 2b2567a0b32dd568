#!/usr/bin/env bash
# The screen speaks the character set the locale names, and UTF-8 when it names none:
# zt-timeline started with no variables at all (env -i), with the C and POSIX locales, with a
# UTF-8 locale, a UTF-8 locale not generated here and a Latin-1 locale. Each run shows the
# accented-character chart (a box, letters 127-168) and scrolls a chart to a Müller's life
# line; the pane must show them in that set.
source "$(dirname "$0")/lib.sh"

here="$(cd "$(dirname "$0")" && pwd)"
make_demo_family_folder "$work/family"
# A Latin-1 locale of this run's own, found through LOCPATH (the sources come with the
# locales package).
locales="$work/locales"
mkdir "$locales"
localedef -i en_US -f ISO-8859-1 "$locales/en_US.ISO-8859-1" >/dev/null 2>&1 ||
  [ -e "$locales/en_US.ISO-8859-1/LC_CTYPE" ] || fail "localedef made no Latin-1 locale"
work="$work/family"

# Until the pane shows TEXT, Down is pressed and the pane awaited to change; at most 40 times.
scroll_down_to() {
  local text="$1" before until
  for _ in $(seq 1 40); do
    grep -qF -- "$text" <<<"$(steady_pane)" && return 0
    before="$(pane)"
    keys Down
    until=$((SECONDS + 60))
    while [ "$(pane)" = "$before" ]; do
      [ $SECONDS -lt $until ] || fail "the chart ended and never showed: $text"
      sleep 0.1
    done
  done
  fail "the chart never showed: $text"
}

# The screen as COMMAND starts zt-timeline: the character chart must show each text of the
# list CHART and none of NOT_SHOWN (a list, matched as fixed strings), and the chart of
# person 7 must come to show LIFE.
check_screen() {
  local label="$1" command="$2" life="$3" chart_lines not_shown screen text
  chart_lines="$4"
  not_shown="$5"
  rm -f "$work"/stty.*
  start "$command"
  wait_for "ancestors of"
  keys M-F2
  wait_for "168"
  screen="$(steady_pane)"
  while IFS= read -r text; do
    [ -z "$text" ] || grep -qF -- "$text" <<<"$screen" || fail "$label: the chart lacks: $text"
  done <<<"$chart_lines"
  while IFS= read -r text; do
    [ -z "$text" ] || ! grep -qF -- "$text" <<<"$screen" || fail "$label: the chart shows: $text"
  done <<<"$not_shown"
  keys Space  # closes the chart
  keys 7 Enter
  sleep 0.3
  answer_chart_questions
  wait_for "Use arrow keys to shift"
  scroll_down_to "$life"
  keys Escape
  wait_for "Press enter to run ZT.EXE"
  keys S Enter
  wait_for "EXIT=0"
  terminal_restored
  stop_server
  echo "$label: ok"
}

# What a UTF-8 terminal shows: the box in lines, every letter as itself, no stand-in.
utf8_chart=$'┌───────────────────────────┐\n│ ⌂ 127     ì 141     ¢ 155 │\n│ ü 129     Å 143     ¥ 157 │
│ é 130     É 144     ₧ 158 │\n│ â 131     æ 145     ƒ 159 │\n└Hold Alt, type on numberpad┘'
utf8_life="Willem Müller ├─"
# Latin-1 has the letters but no lines, no ⌂, ₧ or ƒ: those in their closest form.
latin1_chart=$'+---------------------------+\n| ? 127     ì 141     ¢ 155 |\n| ü 129     Å 143     ¥ 157 |
| é 130     É 144     P 158 |\n| â 131     æ 145     f 159 |\n+Hold Alt, type on numberpad+'
latin1_life="Willem Müller +-"

bin="$ZT_BIN/zt-timeline"
plain="env -i TERM=\"\$TERM\""  # what the pane's shell runs: nothing but the terminal's type
check_screen "no locale variable" "$plain $bin" "$utf8_life" "$utf8_chart" "?"
check_screen "LANG=C" "$plain LANG=C $bin" "$utf8_life" "$utf8_chart" "?"
check_screen "LC_ALL=POSIX over a Latin-1 LANG" \
  "$plain LOCPATH=$locales LANG=en_US.ISO-8859-1 LC_ALL=POSIX $bin" "$utf8_life" "$utf8_chart" "?"
check_screen "LANG=C.UTF-8" "$plain LANG=C.UTF-8 $bin" "$utf8_life" "$utf8_chart" "?"
check_screen "a UTF-8 locale not generated here" "$plain LANG=xx_XX.UTF-8 $bin" \
  "$utf8_life" "$utf8_chart" "?"
check_screen "LANG=en_US.ISO-8859-1" \
  "python3 $here/charset_terminal.py ISO-8859-1 $plain LOCPATH=$locales LANG=en_US.ISO-8859-1 $bin" \
  "$latin1_life" "$latin1_chart" $'─\n│\n┌\n�'
echo "locale smoke: ok"
