#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere, hides the source and
# build trees (a private mount namespace with an empty folder over each) and runs the installed
# programs from there: zt-setup with an import of the installed demo family, zt-import, a chart
# by zt-chart and by zt-timeline on a terminal, and every program's --version. Whatever a program would still look up in either tree is gone.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"

# The layout: programs, data and pages where a Linux system looks for them.
for f in bin/zt-timeline bin/zt-setup bin/zt-import bin/zt-preview bin/zt-chart \
         share/zt-timeline/language.txt share/zt-timeline/sideways_glyphs.txt \
         share/zt-timeline/events.txt share/zt-timeline/demo-family.ged \
         share/man/man1/zt-timeline.1.gz share/man/man1/zt-setup.1.gz \
         share/man/man1/zt-import.1.gz share/man/man1/zt-preview.1.gz \
         share/man/man1/zt-chart.1.gz; do
  [ -e "$work/moved/$f" ] || { echo "not installed: $f"; exit 1; }
done

# Root needs no user namespace for a mount namespace (and a chroot would refuse one).
namespace=(unshare --mount)
[ "$(id -u)" -eq 0 ] || namespace+=(--map-root-user)
if ! "${namespace[@]}" true 2>/dev/null; then
  echo "no private mount namespace on this machine: the trees cannot be hidden"
  exit 77
fi

# Inside the namespace: the trees are empty folders; then the installed programs at work.
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
work=$1 build=$2 source=$3
# The build tree may lie inside the source tree, which then hides it too.
for tree in "$build" "$source"; do
  if [ -d "$tree" ]; then mount -t tmpfs none "$tree"; fi
done
for tree in "$build" "$source"; do
  if [ -e "$tree" ] && [ -n "$(ls -A "$tree")" ]; then echo "$tree is still visible"; exit 1; fi
done
export PATH="$work/moved/bin:/usr/bin:/bin" LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "$work"
for p in zt-timeline zt-setup zt-import zt-preview zt-chart; do
  [[ "$("$p" --version)" =~ ^$p\ [0-9] ]] || { echo "$p --version failed"; exit 1; }
done
share="$work/moved/share/zt-timeline"
zt-setup family --import "$share/demo-family.ged" >setup.out 2>setup.err ||
  { cat setup.err; echo "zt-setup --import failed"; exit 1; }
for f in LANGUAGE.ZTG ZTOPTION.DT5 ZTEVENTS.TXT ZTEVENTS.ZTP SIDEWAYS.DTA ZTPERSON.DT5; do
  [ -s "family/$f" ] || { echo "zt-setup did not write $f"; exit 1; }
done
# The word table written is the installed source, with CR LF line ends.
cmp <(sed 's/$/\r/' "$share/language.txt") family/LANGUAGE.ZTG ||
  { echo "LANGUAGE.ZTG differs from the installed language.txt"; exit 1; }
mkdir again
zt-import "$share/demo-family.ged" again 2>import.err ||
  { cat import.err; echo "zt-import failed"; exit 1; }
cmp <(sqlite3 family/ZTPERSON.DT5 .dump) <(sqlite3 again/ZTPERSON.DT5 .dump) ||
  { echo "the two imports differ"; exit 1; }
# One person record for each person of the installed file.
people=$(sqlite3 again/ZTPERSON.DT5 "select count(*) from records")
expected=$(grep -c '^0 @[^@]*@ INDI' "$share/demo-family.ged")
[ "$people" -eq "$expected" ] || { echo "$people person records for $expected people"; exit 1; }

# The chart from the installed programs: zt-chart, and zt-timeline on a terminal (tmux).
zt-chart --dir family 1 -o chart.txt || { echo "zt-chart failed"; exit 1; }
grep -q "├" chart.txt || { echo "zt-chart drew no life"; exit 1; }
tm() { tmux -L "zt-install-$$" "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT
tm -f /dev/null new-session -d -s zt -x 80 -y 25 \
  "cd '$work/family' && zt-timeline; echo EXIT=\$?; sleep 600"
wait_for() {
  for _ in $(seq 1 300); do
    [[ "$(tm capture-pane -p -t zt)" == *"$1"* ]] && return 0
    sleep 0.1
  done
  tm capture-pane -p -t zt
  echo "zt-timeline never showed: $1"
  exit 1
}
wait_for "ancestors of"
tm send-keys -t zt 1 Enter
for _ in 1 2 3 4 5; do sleep 0.3; tm send-keys -t zt Enter; done
wait_for "ESC to quit"
tm send-keys -t zt Escape
wait_for "Press enter to run"
tm send-keys -t zt s Enter
wait_for "EXIT=0"
INSIDE
"${namespace[@]}" bash "$work/inside.sh" "$work" "$build" "$source"
echo "installed programs work with the source and build trees out of reach"
