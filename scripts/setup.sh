#!/usr/bin/env bash
# Installs, with apt, what is missing of the named groups. Quick when all is there.
#   run   building the executable and running it under Wine
#   test  run, and what the tests need (the default)
#   web   the WebAssembly build and its browser tests
#   release  scripts/release.sh and the release tests (with web and test)
# Usage: setup.sh [run|test|web|release]...
#        setup.sh --list [run|test|web|release]...   prints the groups' packages, installs nothing
set -euo pipefail

RUN_PACKAGES=(
  cmake make
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine64
  # Wine's own fonts draw its caption buttons; DejaVu stands in for the
  # program's two faces.
  fonts-wine fonts-dejavu-core
)
TEST_PACKAGES=(
  "${RUN_PACKAGES[@]}"
  g++ googletest
  xvfb xdotool x11-utils imagemagick
  icoutils python3 python3-pefile
  libcairo2-dev pkg-config
  fonts-liberation2
)
WEB_PACKAGES=(
  clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32
  libclang-rt-14-dev-wasm32 cmake make nodejs npm chromium python3
  fonts-dejavu-core
  # The other two engines: Firefox ESR, and WebKitGTK's MiniBrowser with its
  # WebDriver on an Xvfb screen; a sound server with a null sink to count beeps.
  firefox-esr webkit2gtk-driver xvfb pulseaudio pulseaudio-utils
  # A screen reader's view of the page: the accessibility bus, a client of it
  # in Python on a private session bus, and Orca itself.
  at-spi2-core gir1.2-atspi-2.0 python3-gi dbus-daemon orca xdotool
)

# The release: the MSI (wixl, msibuild, msiinfo, msiextract), the zips, time
# stamps from the last commit, signing; its tests: the manifests' schemas, a
# real web server, a throwaway certificate.
RELEASE_PACKAGES=(
  git msitools wixl faketime zip unzip osslsigncode openssl
  python3 python3-jsonschema python3-yaml nginx
)

list=""
[ "${1:-}" != --list ] || { list=1; shift; }
[ $# -gt 0 ] || set -- test
wanted=()
for group in "$@"; do
  case "$group" in
    run) wanted+=("${RUN_PACKAGES[@]}") ;;
    test) wanted+=("${TEST_PACKAGES[@]}") ;;
    web) wanted+=("${WEB_PACKAGES[@]}") ;;
    release) wanted+=("${RELEASE_PACKAGES[@]}") ;;
    *) echo "setup.sh: unknown group '$group' (run, test, web or release)" >&2; exit 2 ;;
  esac
done

if [ -n "$list" ]; then
  printf '%s\n' "${wanted[@]}" | sort -u
  exit 0
fi

missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

# A name that an installed package provides is there already: a Node.js from
# another source provides npm, and Debian's npm would conflict with it.
provided=$(dpkg-query -W -f='${db:Status-Status}\t${Provides}\n' 2>/dev/null |
  awk -F'\t' '$1 == "installed" { print $2 }' | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort -u)
still=()
for p in "${missing[@]}"; do
  grep -qxF "$p" <<<"$provided" || still+=("$p")
done
missing=(${still[@]+"${still[@]}"})
[ ${#missing[@]} -gt 0 ] || exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup.sh: ${#missing[@]} Debian packages are missing and installing them needs root: as root, run  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  SUDO=(sudo)
fi
echo "setup.sh: installing ${#missing[@]} missing Debian package(s) with apt: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
