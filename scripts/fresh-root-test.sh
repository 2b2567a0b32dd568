#!/usr/bin/env bash
# Runs the README's test command on a fresh Debian 12: debootstraps a minbase root, clones the
# commit checked out here (HEAD, not the working tree) into it and runs scripts/test.sh there as
# root with an empty environment, so every tool a test needs has to come from
# scripts/install-deps.sh. A failed test fails the run, and so does a skipped one that a fresh
# machine has all it needs for (a tool missing here would otherwise only make a test skip).
#   scripts/fresh-root-test.sh [WORK_DIR]      (default build-fresh-root; runs as root)
# WORK_DIR/root is made anew on each run and removed after a passing one (kept after a failure
# to look into); WORK_DIR/cache keeps the day's debootstrap download. DEBIAN_MIRROR and
# DEBIAN_SECURITY_MIRROR name the mirrors (default deb.debian.org).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
work=$(realpath -m "${1:-build-fresh-root}")
[ "$(id -u)" -eq 0 ] || exec sudo -- "$top/scripts/fresh-root-test.sh" "$work"
root="$work/root"
cache="$work/cache"
suite=bookworm
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
arch=$(dpkg --print-architecture)
checkout=/root/zt-timeline
# The tests that may skip in the root, each with the reason.
may_skip=(
  "ImportRealFiles.*" # outside test files, beside a checkout only where they are shared
)
# Marks the work folder as this script's: it removes only a root in a folder so marked.
mark="$work/.fresh-root-test"
child=""
started=$SECONDS

say() { echo "fresh root: $*" >&2; }
took() { printf '%d min %02d s' $((($1) / 60)) $((($1) % 60)); }

# The mount points at or below the root, deepest first (a path sorts before those it leads to);
# /proc/mounts writes a blank in a path as \040.
mounts_in_root() {
  local point
  while read -r _ point _; do
    point=$(printf '%b' "$point")
    case "$point" in "$root" | "$root"/*) echo "$point" ;; esac
  done </proc/mounts | LC_ALL=C sort -r
}

# Unmounts everything in the root. Fails when something stayed mounted and had to be detached
# lazily: a process may still reach into it, so the root must not be removed then.
unmount_root() {
  local points point
  mapfile -t points < <(mounts_in_root)
  for point in "${points[@]}"; do umount "$point" || true; done
  mapfile -t points < <(mounts_in_root)
  [ ${#points[@]} -eq 0 ] && return 0
  say "still mounted after umount: ${points[*]}; detaching them"
  for point in "${points[@]}"; do umount -R "$point" 2>/dev/null || umount -l "$point" || true; done
  return 1
}

# Removes the root, never while anything is mounted in it; --one-file-system stops rm at a
# mount all the same.
remove_root() {
  [ -e "$root" ] || return 0
  if [ -n "$(mounts_in_root)" ]; then
    say "not removing $root: something is mounted in it"
    return 1
  fi
  rm -rf --one-file-system "$root"
}

# Ends the processes whose root is the fresh root (a test's leftover, a daemon a package
# started): they would keep its mounts busy. Only this run's processes can have that root.
stop_root_processes() {
  local signal link pids
  for signal in TERM KILL; do
    pids=()
    for link in /proc/[0-9]*/root; do
      [ "$(readlink "$link" 2>/dev/null)" = "$root" ] || continue
      link=${link#/proc/}
      pids+=("${link%/root}")
    done
    [ ${#pids[@]} -eq 0 ] && return 0
    kill -"$signal" "${pids[@]}" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "${pids[@]}" 2>/dev/null || break
      sleep 0.1
    done
  done
}

# Runs a command in the background and waits for it, so that a signal to this script is handled
# at once (and ends the command) and not only when the command has ended.
in_background() {
  "$@" &
  child=$!
  local status=0
  wait "$child" || status=$?
  child=""
  return $status
}

finish() {
  local status=$?
  trap - EXIT INT TERM
  if [ -n "$child" ]; then
    kill -TERM "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
  fi
  stop_root_processes
  if ! unmount_root; then
    say "refusing to remove $root; unmount what is left in it by hand"
    status=1
  elif [ "$status" -eq 0 ]; then
    remove_root || status=1
  else
    say "the root is kept for a look: $root"
  fi
  say "the stage took $(took $((SECONDS - started)))"
  exit "$status"
}

command -v debootstrap >/dev/null || { say "debootstrap is missing: run scripts/install-deps.sh"; exit 1; }
if [ -d "$work" ] && [ ! -e "$mark" ] && [ -n "$(ls -A "$work")" ]; then
  say "$work is not a folder this script made: give an empty or new one"
  exit 1
fi
mkdir -p "$work" "$cache"
touch "$mark"
# A root an earlier run left behind goes first (its mounts too, when that run was killed).
unmount_root || { say "refusing to remove $root; unmount what is left in it by hand"; exit 1; }
remove_root
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The packages of a minbase root, downloaded once a day: debootstrap checks them against the
# signed release when it downloads them, and the tarball is renamed into place only whole.
tarball="$cache/$suite-$arch-minbase-$(date -u +%Y%m%d).tgz"
log="$work/debootstrap.log"
if [ ! -s "$tarball" ]; then
  find "$cache" -maxdepth 1 -name "$suite-$arch-minbase-*" -delete
  rm -rf --one-file-system "$work/download"
  say "downloading a $suite minbase root from $mirror"
  in_background debootstrap --variant=minbase --arch="$arch" --make-tarball="$tarball.part.tgz" \
    "$suite" "$work/download" "$mirror" >"$log" 2>&1 || { tail -n 20 "$log" >&2; exit 1; }
  mv "$tarball.part.tgz" "$tarball"
fi
say "unpacking a $suite minbase root into $root"
in_background debootstrap --variant=minbase --arch="$arch" --unpack-tarball="$tarball" "$suite" \
  "$root" "$mirror" >>"$log" 2>&1 || { tail -n 20 "$log" >&2; exit 1; }
# As a machine installed from the archive has it: updates and security updates too.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
# No package starts a daemon in the root: one would outlive the run and keep its mounts busy.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
unpacked=$SECONDS

# The commit, as a newcomer's clone has it: no build folders, nothing uncommitted.
head=$(git -c safe.directory="$top" rev-parse HEAD)
git init -q "$root$checkout"
# A shallow checkout (as CI may make) pushes its commit all the same.
git -C "$root$checkout" config receive.shallowUpdate true
git -c safe.directory="$top" push -q "$root$checkout" "$head:refs/heads/under-test"
git -C "$root$checkout" checkout -q under-test
say "testing commit $head"

# The root a mount point of its own, as / is on a machine: a test can then make its mounts
# private in a mount namespace.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"

# As root with no variables set: no locale, no terminal, what a minimal machine gives.
in_background chroot "$root" /usr/bin/env -i HOME=/root \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -o pipefail -c "cd $checkout && scripts/test.sh 2>&1 | tee /root/test.log" ||
  { say "scripts/test.sh failed in the fresh root"; exit 1; }

# What ctest skipped, each with what the test said, and whether it may skip here.
mapfile -t skipped < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$root/root/test.log")
unexpected=0
for test in "${skipped[@]}"; do
  allowed=no
  for pattern in "${may_skip[@]}"; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ "$test" == $pattern ]] && allowed=yes
  done
  say "skipped: $test$([ $allowed = yes ] || echo ', which a fresh machine must run')"
  # The test's own lines, without the test runner's.
  awk -v name="$test" '
    /^[0-9]+\/[0-9]+ Test: / { on = substr($0, index($0, "Test: ") + 6) == name; out = 0 }
    on && /^<end of output>/ { on = out = 0 }
    out && !/^(\[|Running main|Note: Google|-+$|$)/ { print "    " $0 }
    on && /^-+$/ { out = 1 }' "$root$checkout/build/Testing/Temporary/LastTest.log" >&2
  [ $allowed = yes ] || unexpected=1
done
[ $unexpected -eq 0 ] || exit 1
say "every test passed: root $(took $((unpacked - started))), clone, install, build and tests $(took $((SECONDS - unpacked)))"
