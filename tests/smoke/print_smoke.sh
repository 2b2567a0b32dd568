#!/usr/bin/env bash
# Printing as a user of a real print system does it: zt-timeline prints the demo family's chart
# in a real terminal, once with no spooler (the job goes into LPT1.PRN), once to a raw queue of
# a network dot-matrix printer, which must get exactly those bytes, and once to a driverless
# (IPP Everywhere) office printer, which must get a PDF whose first page shows the chart's
# names. The print system is the test's own (cups_lib.sh) and is stopped after.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
command -v pdftotext >/dev/null || { echo "SKIP: pdftotext is not installed"; exit 77; }
trap 'cups_stop; cleanup' EXIT
# What the print system logged, told with a failure.
print_fail() {
  echo "--- print system ---" >&2
  tail -n 40 "$cups_dir/log/error_log" >&2 2>/dev/null || true
  fail "$@"
}

status=0
cups_dir="$work/cups"
cups_start "$cups_dir" || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || fail "the print system did not start (logs in $cups_dir/log)"

make_demo_family_folder "$work/family"
family="$work/family"
work="$family"

# One chart of person 1 to the printer, every answer its default; env_words set the spooler's
# side of the program's environment. Returns once the program has ended.
print_chart() {
  "$ZT_SETUP" --set OutputDestination=P "$family" >/dev/null || fail "zt-setup --set failed"
  start "env $1 $ZT_BIN/zt-timeline"
  chart_person_one
  wait_for "1=regular print"
  keys Enter
  if [ "${2:-}" = codes ]; then
    wait_for "(R)egular print"
    keys Enter
    wait_for "Left margin"
    keys Enter
    wait_for "Print how many characters"
    keys Enter
  fi
  wait_for "${3:?}"
  wait_for "Press enter to run ZT.EXE"
  keys S Enter
  wait_for "EXIT=0"
  stop_server
}

# No spooler on PATH: the job of printer codes lands in the port file.
print_chart "PATH=/nonexistent" codes "Printed into the file LPT1.PRN."
[ -s "$family/LPT1.PRN" ] || fail "no LPT1.PRN was written"

# The raw queue: the same bytes, through the spooler to the printer's port.
print_chart "PATH=$PATH CUPS_SERVER=$CUPS_SERVER PRINTER=dots" codes \
  "Sent to the printer spooler (lp)."
received=$(cups_document "$cups_dir/dots") || print_fail "the dot-matrix printer got no job"
cmp "$family/LPT1.PRN" "$received" || fail "the raw queue did not get the bytes of LPT1.PRN"

# The driverless queue: the chart as a PDF, named for its person.
print_chart "PATH=$PATH CUPS_SERVER=$CUPS_SERVER PRINTER=office" pdf \
  "It went as the chart as a PDF"
received=$(cups_document "$cups_dir/office") || print_fail "the office printer got no job"
case "${received,,}" in *ancestors_of_emma*) ;; *) fail "the job is not titled for its chart: $received" ;; esac
[ "$(head -c 5 "$received")" = "%PDF-" ] || fail "the office printer did not get a PDF"
first_page=$(pdftotext -f 1 -l 1 "$received" -) || fail "the PDF cannot be read"
for name in "Ancestors of Emma Zoë van der Berg" "Emma Zoë van der Berg"; do
  grep -qF "$name" <<<"$first_page" || fail "the PDF's first page lacks \"$name\""
done
echo "print smoke: ok"
