#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
set -euo pipefail
packages=(build-essential cmake pkg-config libncurses-dev libsqlite3-dev sqlite3 libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev tmux clang libclang-rt-14-dev clang-format
          python3 locales dpkg-dev man-db groff-base libcairo2-dev libpango1.0-dev
          fonts-dejavu-core chromium poppler-utils libicu-dev)
# Wanted for one tool only, without what they recommend: devscripts for hardening-check, which
# the package test runs on the programs (its recommends would bring a whole packaging kit), and
# lintian, which it runs on the package.
lean=(devscripts lintian)
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(missing "${packages[@]}")
mapfile -t missing_lean < <(missing "${lean[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_lean[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
[ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y "${missing[@]}"
[ ${#missing_lean[@]} -eq 0 ] || $sudo apt-get install -y --no-install-recommends "${missing_lean[@]}"
