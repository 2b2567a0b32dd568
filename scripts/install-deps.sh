#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, without what they only
# recommend (a desktop's worth for chromium, a packaging kit for devscripts): whatever a test
# runs is named here, so a minimal Debian 12 passes the suite (scripts/fresh-root-test.sh).
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev clang-format
  libncurses-dev libsqlite3-dev libpng-dev libcairo2-dev libpango1.0-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3 locales
  # llvm-symbolizer: sanitizer and fuzzer reports name functions and lines
  llvm
  # the terminal tests: tmux, and ps and pgrep to watch the programs they start; GNU screen;
  # xterm on a virtual X display with a keyboard driven by xdotool; the terminfo entries of
  # st, urxvt, kitty and alacritty, whose keys the key decoder's tests read
  tmux procps screen xterm xvfb xdotool ncurses-term
  # the package test: cpack -G DEB reads file types with file, dpkg-shlibdeps is in dpkg-dev,
  # hardening-check in devscripts, and lintian checks the package
  dpkg-dev file devscripts lintian
  # the manual pages as man renders them
  man-db groff-base
  # the pictures: the font pango and the browser draw with, the PDF readers, the browser itself
  # (its dependencies are its runtime libraries)
  fonts-dejavu-core poppler-utils chromium
  # the names as written in the scripts the import transliterates (the package recommends
  # them): fonts-noto-core (12 MB to fetch) and fonts-noto-cjk (57 MB; Han, kana, hangul)
  fonts-noto-core fonts-noto-cjk
  # the database files opened as a reader would (the install test, the README)
  sqlite3
  # the print test: a scheduler with its backends (cups), the clients, the IPP printer
  # simulator, the filters a driverless queue prints through, and the mDNS daemon and message
  # bus the simulator registers itself with
  cups cups-client cups-ipp-utils cups-filters avahi-daemon dbus-daemon
  # zt-chart --serve: the HTTP library, and OpenSSL's digest for the pages' script hashes
  libcpp-httplib-dev libssl-dev
  # the fresh-root check
  debootstrap
)
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(missing "${packages[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
