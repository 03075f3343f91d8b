#!/usr/bin/env bash
# A run of scripts/test.sh leaves nothing behind, whichever way it ends: it
# passes, a test fails, Ctrl+C (SIGINT to its whole process group) or SIGTERM
# to it alone. Each case runs the real test.sh with a stand-in for its test
# suites (clean_exit_stub.sh), which starts what they start and leaves it all
# running: the oracle under Wine, a web server and headless Chromium, on
# test.sh's own Xvfb and Wine server. Afterwards none of the processes the stub
# recorded, and no process at all that carries the case's mark in its
# environment (everything the run started inherits it), may still run, and
# test.sh must not have needed its last resort for them; and nothing may be
# left in /tmp, which each case gets a fresh one of where the system allows a
# mount namespace (else: test.sh's own folder there must be gone). A tree that
# lives in /tmp stays in sight in that fresh one, at the same place.
# Ctrl+C reaches the case as a terminal's does, to processes that do not ignore
# it, even where this check was started with SIGINT ignored (a background job).
# Last, the same check runs again from a copy of this tree in a folder under
# /tmp whose name has a space, started through a symbolic link.
# Needs the trees that test.sh builds (build/win, tests/web/node_modules).
set -uo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

# Where the tree really is: a case's fresh /tmp shows it there again if it is
# in /tmp, with what it links to there (its build/, its node_modules).
TREE="$(cd "$ROOT" && pwd -P)"
KEEP=""
for d in "$TREE" "$ROOT/build" "$ROOT/tests/web/node_modules"; do
  d="$(cd "$d" 2>/dev/null && pwd -P)" || continue
  case "$d/" in "$TREE"/?*) continue ;; /tmp/?*) KEEP+="$d"$'\n' ;; esac
done
# In the tree's build/, which a case's /tmp does not hide.
CHECK_DIR="$(mktemp -d "$TREE/build/clean-exit.XXXXXX")" || die "cannot make a folder in build/"
MARK="KESTRANE_CLEAN_CHECK=$CHECK_DIR"
COPY_BASE=""

# The ids of the processes that carry a case's mark. Only programs started
# without the mark look: their own would match.
marked() {
  env -u KESTRANE_CLEAN_CHECK grep -lszxF "$MARK/$1" /proc/[0-9]*/environ |
    while read -r f; do f="${f#/proc/}"; echo "${f%/environ}"; done
}
# Alive and not yet a zombie (the case's shell stays one until it is waited for).
running() {
  local state
  state="$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)"
  [ -n "$state" ] && [ "$state" != Z ]
}
describe() {
  local p
  for p in "$@"; do
    printf '  %s %s\n' "$p" "$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | cut -c1-120)"
  done
}
# A failed case must not leave what it found to the next one, nor to the system.
end_marked() {
  local pids
  pids="$(marked "$1")"
  [ -n "$pids" ] || return 0
  kill -TERM $pids 2>/dev/null
  sleep 1
  kill -KILL $(marked "$1") 2>/dev/null
  return 0
}
finish() {
  local rc=$? name
  for name in "${CASES_RUN[@]}"; do end_marked "$name"; done
  rm -rf "$CHECK_DIR" ${COPY_BASE:+"$COPY_BASE"}
  exit "$rc"
}
CASES_RUN=()
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

[ -x "$WIN_DIR/win32/KestraneOracle.exe" ] && [ -d "$ROOT/tests/web/node_modules/playwright-core" ] ||
  die "build the trees first (./scripts/test.sh)"

# A fresh /tmp per case, in a mount namespace: as root, or in a user namespace of
# our own where the system allows them.
if [ "$(id -u)" = 0 ]; then PRIVATE=(unshare --mount --propagation private)
else PRIVATE=(unshare --user --map-root-user --mount --propagation private); fi
if ! "${PRIVATE[@]}" sh -c 'mount -t tmpfs kestrane-check /tmp' 2>/dev/null; then
  PRIVATE=()
  say "no mount namespace here: checking test.sh's own folder, not all of /tmp"
fi
# The folders that a case's /tmp holds only to show the tree: each kept one
# and the folders above it.
SHOWN=""
while IFS= read -r d; do
  while [ "$d" != /tmp ] && [ -n "$d" ]; do SHOWN+="$d"$'\n'; d="${d%/*}"; done
done <<<"${KEEP%$'\n'}"
# Runs the command given in the case's /tmp and lists what is in it afterwards
# (the kept trees' insides are not its own). The fresh /tmp is made aside, with
# the kept trees bound into it while the real /tmp still shows them, and then
# moved over /tmp. Its mounts write no table (-n): a user's namespace may not
# write mount's own in /run, and mount then fails one that was made.
wrapper='
  if [ -n "$PRIVATE" ]; then
    mount -n -t tmpfs -o mode=1777 kestrane-check "$STAGE" || exit 99
    while IFS= read -r d; do
      [ -z "$d" ] || { mkdir -p "$STAGE${d#/tmp}" && mount -n --rbind "$d" "$STAGE${d#/tmp}"; } || exit 99
    done <<<"$KEEP"
    mount -n --move "$STAGE" /tmp || exit 99
    cd "$TREE" || exit 99
  fi
  "$@"
  rc=$?
  if [ -n "$PRIVATE" ]; then find /tmp -mindepth 1 -xdev >"$LISTING"; fi
  exit $rc'
STAGE="$CHECK_DIR/stage"
mkdir "$STAGE"

# A terminal's Ctrl+C reaches processes that take SIGINT as it comes. Started
# with it ignored (a background job of a script), this check gives a case the
# default again; a case that cannot be given it is not run, and says why.
DEFAULT_INT=(env --default-signal=INT)
if ! "${DEFAULT_INT[@]}" true 2>/dev/null; then
  DEFAULT_INT=(env)
  if (( 0x$(awk '$1 == "SigIgn:" { print $2 }' /proc/$$/status) & 2 )); then
    NO_INT="SIGINT is ignored here (inherited from what started this check), and this env has no --default-signal to give it back"
  fi
fi

failures=0
# name, what the stand-in does, how the run is ended, test.sh's exit code
for c in "pass pass itself 0" "fail fail itself 1" "interrupt wait SIGINT-group 130" \
         "terminate wait SIGTERM 143"; do
  read -r name action how want <<<"$c"
  if [ "$how" = SIGINT-group ] && [ -n "${NO_INT:-}" ]; then
    echo "$name: not run: $NO_INT"
    continue
  fi
  CASES_RUN+=("$name")
  info="$CHECK_DIR/$name.info" out="$CHECK_DIR/$name.out" listing="$CHECK_DIR/$name.tmp"
  problems=()
  start=$(date +%s)
  case_tmp="$CHECK_DIR"
  [ ${#PRIVATE[@]} -gt 0 ] && case_tmp=/tmp
  set -m
  "${DEFAULT_INT[@]}" "$MARK/$name" \
    KESTRANE_TEST_STUB="$(printf '%q ' "$TREE/tests/scripts/clean_exit_stub.sh" "$action" "$info")" \
    PRIVATE="${PRIVATE[*]}" LISTING="$listing" TMPDIR="$case_tmp" STAGE="$STAGE" KEEP="$KEEP" TREE="$TREE" \
    ${PRIVATE[@]+"${PRIVATE[@]}"} bash -c "$wrapper" _ "$TREE/scripts/test.sh" >"$out" 2>&1 </dev/null &
  group=$!
  set +m
  if [ "$how" != itself ]; then
    for _ in $(seq 600); do
      [ -s "$info" ] || ! running "$group" && break
      sleep 0.1
    done
    if [ ! -s "$info" ]; then
      problems+=("the stand-in did not start everything within 60 s")
      kill -TERM -- "-$group" 2>/dev/null
    elif [ "$how" = SIGINT-group ]; then
      kill -INT -- "-$group"
    else
      kill -TERM "$(awk '$1 == "test.sh" { print $2 }' "$info")"
    fi
  fi
  # A run that hangs on its way out fails the case (and is ended here).
  for _ in $(seq 1200); do running "$group" || break; sleep 0.1; done
  if running "$group"; then
    problems+=("test.sh had not ended 120 s after it was told to")
    end_marked "$name"
  fi
  wait "$group"
  rc=$?

  [ "$rc" = "$want" ] || problems+=("test.sh exited with $rc, not $want")
  [ -s "$info" ] || problems+=("the stand-in recorded nothing")
  # What has just exited is reaped by its parent: give that a moment.
  for _ in $(seq 20); do [ -z "$(marked "$name")" ] && break; sleep 0.1; done
  left="$(marked "$name")"
  [ -z "$left" ] || problems+=("still running:"$'\n'"$(describe $left)")
  while read -r what pid; do
    case "$what" in folder|display) continue ;; esac
    [ -n "$pid" ] && [ -e "/proc/$pid" ] && grep -qszxF "$MARK/$name" "/proc/$pid/environ" &&
      problems+=("the $what it started (pid $pid) is still running")
  done < <(cat "$info" 2>/dev/null)
  grep -q "ending what is left of this run" "$out" &&
    problems+=("test.sh had to end leftovers of its run itself: $(grep "ending what is left" "$out")")
  if [ ${#PRIVATE[@]} -gt 0 ]; then
    # Xvfb makes the socket folder, and leaves it, empty.
    extra="$(grep -vxF -e /tmp/.X11-unix ${SHOWN:+-e "${SHOWN%$'\n'}"} "$listing" 2>/dev/null)"
    [ -f "$listing" ] || extra="(no listing)"
    [ -z "$extra" ] || problems+=("left in /tmp:"$'\n'"$extra")
  else
    folder="$(awk '$1 == "folder" { print $2 }' "$info" 2>/dev/null)"
    [ -n "$folder" ] && [ -e "$folder" ] && problems+=("test.sh's folder $folder is still there")
    display="$(awk '$1 == "display" { print $2 }' "$info" 2>/dev/null)"
    [ -n "$display" ] && [ -e "/tmp/.X${display#:}-lock" ] && problems+=("the lock of display $display is still in /tmp")
  fi

  if [ ${#problems[@]} -eq 0 ]; then
    echo "$name: test.sh exited with $rc and left nothing ($(( $(date +%s) - start )) s)"
  else
    failures=$((failures + 1))
    echo "FAIL $name:"
    printf '  %s\n' "${problems[@]}"
    echo "  test.sh's output:"
    sed 's/^/    /' "$out"
  fi
  end_marked "$name"
done

# The same from a copy of the tree (its build/ and node_modules linked to this
# tree's, which hold what the stand-in starts) in a folder under /tmp whose
# name has a space, reached through a symbolic link.
if [ -z "${KESTRANE_CLEAN_CHECK_COPY:-}" ]; then
  COPY_BASE="$(mktemp -d /tmp/kestrane-copy.XXXXXX)" || die "cannot make a folder in /tmp"
  copy="$COPY_BASE/kestrane oracle"
  mkdir "$copy" &&
    tar -C "$TREE" --exclude=./build --exclude=./tests/web/node_modules --exclude=./.git -cf - . |
      tar -C "$copy" -xf - &&
    ln -s "$(cd "$ROOT/build" && pwd -P)" "$copy/build" &&
    ln -s "$(cd "$ROOT/tests/web/node_modules" && pwd -P)" "$copy/tests/web/node_modules" &&
    ln -s "kestrane oracle" "$COPY_BASE/the oracle, linked" || die "cannot copy the tree to $copy"
  echo "from a copy at '$COPY_BASE/the oracle, linked' (a link to '$copy'):"
  KESTRANE_CLEAN_CHECK_COPY=1 "$COPY_BASE/the oracle, linked/tests/scripts/clean_exit.sh" 2>&1 |
    sed 's/^/  /'
  [ "${PIPESTATUS[0]}" = 0 ] || failures=$((failures + 1))
fi
[ "$failures" = 0 ]
