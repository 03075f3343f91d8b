# Shared by the release tests: where the fixture's releases are, repositories
# made from this tree, and for the Windows tests a Wine prefix of their own on
# a screen of their own.
# Needs: OUT (the fixture's folder), set by CTest.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
HERE="$ROOT/tests/release"
: "${OUT:?run the release tests through CTest (scripts/test.sh)}"
DIST="$OUT/dist"            # this tree's version
DIST_NEXT="$OUT/dist-next"  # the next patch version
TEST="${0##*/}"
TEST="${TEST%.sh}"
WORK="$OUT/$TEST"
STATE=(/usr/bin/python3 "$HERE/prefix_state.py")
TITLE="The Kestrane D20 Oracle"

fail() {
  echo "FAIL: $*"
  exit 1
}
expect_eq() { [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"; }

version_of() { sed -n 's/^project(KestraneOracle VERSION \([0-9.]*\) .*/\1/p' "$1/CMakeLists.txt"; }
VERSION="$(version_of "$ROOT")"
NEXT_VERSION="${VERSION%.*}.$(( ${VERSION##*.} + 1 ))"
# A file of a release by the end of its name (-win64.msi, -win64.zip, -web.zip).
file_of() {
  local name
  name="$(sed -n "s/^[0-9a-f]\{64\}  \(.*$2\)$/\1/p" "$1/SHA256SUMS")"
  [ -n "$name" ] && [ -f "$1/$name" ] || fail "no *$2 in $1"
  echo "$1/$name"
}

# A repository of its own holding this tree as it is, committed at the time of
# the tree's last commit: a clean clone to release from, whatever the state of
# the work tree the tests run in. With a version, a second commit moves to it.
make_repo() {
  local dir="$1" version="${2:-}" when
  when="$(git -C "$ROOT" log -1 --format=%ct)"
  mkdir -p "$dir"
  (cd "$ROOT" && git ls-files -z -co --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh | tar --null -T - -cf -) |
    tar -xf - -C "$dir" || fail "cannot copy the tree to $dir"
  (
    cd "$dir" &&
      export GIT_AUTHOR_NAME=release-test GIT_AUTHOR_EMAIL=release-test@example.invalid \
        GIT_COMMITTER_NAME=release-test GIT_COMMITTER_EMAIL=release-test@example.invalid \
        GIT_AUTHOR_DATE="@$when +0000" GIT_COMMITTER_DATE="@$when +0000" &&
      git init -q -b main . && git add -A && git commit -qm "the tree under test" &&
      if [ -n "$version" ]; then
        sed -i "s/^project(KestraneOracle VERSION [0-9.]* /project(KestraneOracle VERSION $version /" CMakeLists.txt &&
          sed -i "0,/^## /s//## $version\n\n- A release made by the tests.\n\n## /" CHANGELOG.md &&
          GIT_AUTHOR_DATE="@$((when + 60)) +0000" GIT_COMMITTER_DATE="@$((when + 60)) +0000" \
            git commit -qam "version $version"
      fi
  ) >/dev/null || fail "cannot commit the tree in $dir"
}

# ---- Windows: a prefix and a screen of the test's own ----
# begin_run gives the test a folder of its own and an end that stops its
# screen, its prefix's server and whatever else it started.
begin_wine() {
  rm -rf "$WORK"
  mkdir -p "$WORK"
  begin_run
  [ -f "$OUT/prefix-template/system.reg" ] || fail "no prefix made by release.build in $OUT"
  export WINEPREFIX="$WORK/prefix"
  "${STATE[@]}" clone "$OUT/prefix-template" "$WINEPREFIX" || fail "cannot make $WINEPREFIX"
  start_virtual_screen
  export ORACLE_EXE_NAME=KestraneOracle.exe
  WIN_USER="$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -1)"
  PROFILE="C:\\users\\$WIN_USER"
  INSTALL_DIR="$WINEPREFIX/drive_c/users/$WIN_USER/AppData/Local/Programs/Kestrane Oracle"
  INSTALLED_EXE="$PROFILE\\AppData\\Local\\Programs\\Kestrane Oracle\\KestraneOracle.exe"
  SHORTCUT="$WINEPREFIX/drive_c/users/$WIN_USER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$TITLE.lnk"
  read -r ID_QUESTION ID_ROLL ID_SOUND ID_HISTORY <<<"$(probe ids)"
  [ -n "${ID_HISTORY:-}" ] || fail "the probe named no control ids"
}

probe() { "$WINE" "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }

# msiexec and its status as the shell sees it (Windows' code modulo 256), once
# everything it started has ended and the registry is on disk.
msiexec() {
  local rc
  "$WINE" msiexec "$@" >>"$WORK/msiexec.txt" 2>&1
  rc=$?
  "$WINESERVER" -w
  return "$rc"
}
win_path() { local p="Z:$1"; echo "${p//\//\\}"; }
install_msi() {
  msiexec /i "$(win_path "$1")" /qn ||
    fail "msiexec /i ${1##*/} /qn ended with $? (1603 shows as 67)"
}
snapshot() { "$WINESERVER" -w; "${STATE[@]}" snapshot "$WINEPREFIX" "$WORK/$1.json"; }
prefix_diff() { "${STATE[@]}" diff "$WORK/$1.json" "$WORK/$2.json"; }
# Our uninstall entries, in both hives: HIVE CODE VERSION PUBLISHER ICON, one a line.
entries() { "$WINESERVER" -w; "${STATE[@]}" uninstall-entries "$WINEPREFIX"; }

source "$ROOT/tests/e2e/lines.sh"

# Starts the Windows program at the given path (Windows or Unix), presses its
# roll button through the probe, checks the history's new line, closes it and
# checks its exit code.
run_and_roll() {
  local exe="$1" line t=0 app
  [ "$(probe focus)" = "no window" ] || fail "an oracle window is open before the start"
  "$WINE" "$exe" >>"$WORK/app-output.txt" 2>&1 &
  app=$!
  [ "$(probe wait 30000)" = ok ] || fail "$exe: no window within 30 s"
  probe press "$ID_ROLL" >/dev/null
  until line="$(probe lines "$ID_HISTORY" | head -1)" && [[ "$line" =~ ^[0-9]+\ -\  ]]; do
    [ "$t" -lt 150 ] || { end_child "$app" 2; fail "$exe: no roll finished within 15 s (history: '$line')"; }
    sleep 0.1
    t=$((t + 1))
  done
  check_line "$line" "$UNSPOKEN"
  probe close >/dev/null
  t=0
  while kill -0 "$app" 2>/dev/null && [ "$t" -lt 100 ]; do sleep 0.1; t=$((t + 1)); done
  kill -0 "$app" 2>/dev/null && { end_child "$app" 2; fail "$exe: still running 10 s after it was closed"; }
  wait "$app"
  expect_eq "$exe: exit code" "$?" 0
  echo "rolled: $line"
}
