#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run its demo.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  # build, tests, benchmarks
  cmake g++ clang make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  # modules
  libxml2-dev libxml2-utils libcurl4-openssl-dev libssl-dev libp11-kit-dev libffi-dev libicu-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 libstb-dev zlib1g-dev
  # front end and test service
  qt6-base-dev fonts-dejavu-core libcpp-httplib-dev
  # real peers the tests talk to
  softhsm2 opensc p11-kit-modules openssl qpdf poppler-utils mupdf-tools libzxing-dev zint libzint-dev xvfb tinyproxy curl
  # locale sources: tests build comma-decimal and Turkish locales with localedef
  locales
  # barcode font generator
  python3-fonttools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
