#!/usr/bin/env bash
# What a screen reader hears: the accessibility client, a second process,
# hooks the oracle's events out of context and reads its accessible tree
# through three rolls; then, on a copy of the program whose every draw fails,
# that a failed draw is heard only through its error box.
source "$(dirname "$0")/lib.sh"
: "${A11Y_CLIENT:?}" "${FAILING_BCRYPT:?}"

# The client's own lines; a client that fails to run at all prints nothing.
client() {
  local out rc
  out=$("$WINE_RUN" "$A11Y_CLIENT" "$@" 2>>"$OUT_DIR/a11y-stderr.txt"; echo "x$?")
  rc="${out##*x}"
  printf '%s' "${out%x*}" | tr -d '\r' | tee -a "$OUT_DIR/a11y-client.txt"
  return "$rc"
}

: >"$OUT_DIR/a11y-client.txt"
start_app
client || fail "the accessibility client (three rolls)"
expect_eq "history lines after the client's rolls" "$(history_count)" 3
# The third roll keeps the question the second typed.
check_line "$(top_line)" "Will the bridge hold?"
close_app
expect_eq "exit code" "$EXIT_CODE" 0

# A copy of the program beside the stand-in, in a folder of this run's output.
copy="$OUT_DIR/a11y-failing"
rm -rf "$copy"
mkdir -p "$copy"
cp "$EXE" "$FAILING_BCRYPT" "$copy/"
EXE="$copy/${EXE##*/}" KESTRANE_DLL_OVERRIDES="bcrypt=n" start_app
client faildraw || fail "the accessibility client (a failed draw)"
expect_eq "history after a failed draw" "$(history_text)" "$HISTORY_PLACEHOLDER"
close_app
expect_eq "exit code" "$EXIT_CODE" 0
echo "a11y: ok"
