#!/usr/bin/env bash
# Each bad input stops release.sh with one line saying what is wrong, and the
# release already in the output folder stays as it was, with nothing beside it
# half-written: uncommitted changes (built only with --dirty, and then marked),
# a version with no changelog entry, a missing tool, a base address that is not
# https, and a build that fails half-way.
source "$(dirname "$0")/lib.sh"
rm -rf "$WORK"
mkdir -p "$WORK"
git clone -q "$OUT/repo" "$WORK/repo" || fail "cannot clone $OUT/repo"
cd "$WORK/repo" || exit 1
export GIT_AUTHOR_NAME=release-test GIT_AUTHOR_EMAIL=release-test@example.invalid \
  GIT_COMMITTER_NAME=release-test GIT_COMMITTER_EMAIL=release-test@example.invalid
commit() { git commit -qam "$1" || fail "cannot commit: $1"; }
# A PATH with everything on it but the one tool.
without() {
  local dir="$WORK/path-without-$1" d f
  mkdir -p "$dir"
  IFS=: read -ra dirs <<<"$PATH"
  for d in "${dirs[@]}"; do
    for f in "$d"/*; do
      [ -x "$f" ] && [ "${f##*/}" != "$1" ] && [ ! -e "$dir/${f##*/}" ] && ln -s "$f" "$dir/${f##*/}"
    done
  done
  echo "$dir"
}

# release.sh ARGS... must fail with one line matching PATTERN, and leave out/ as it was.
expect_refusal() {
  local what="$1" pattern="$2" rc
  shift 2
  rm -rf "$WORK/out" && cp -a "$DIST" "$WORK/out"
  "$@" --out "$WORK/out" >"$WORK/stdout" 2>"$WORK/stderr"
  rc=$?
  [ "$rc" != 0 ] || fail "$what: release.sh went ahead"
  # The one line of the refusal is the last; a build's own log may come above it.
  local said
  said="$(tail -n 1 "$WORK/stderr")"
  [[ "$said" =~ $pattern ]] || fail "$what: it said '$said' (status $rc), not /$pattern/:"$'\n'"$(cat "$WORK/stderr")"
  diff -r "$DIST" "$WORK/out" >/dev/null || fail "$what: the release in out/ changed: $(diff -rq "$DIST" "$WORK/out" | head -3)"
  local left
  left="$(find "$WORK" -maxdepth 1 -name '.out.*')"
  [ -z "$left" ] || fail "$what: left beside out/: $left"
  echo "$what: status $rc, '$said'"
}

echo "a change" >>README.md
expect_refusal "uncommitted changes" "^release\.sh: the tree has uncommitted changes \('README\.md' and 0 more\): commit them, or give --dirty$" \
  ./scripts/release.sh
rm -rf "$WORK/out"
./scripts/release.sh --dirty --out "$WORK/out" 2>"$WORK/stderr" || fail "--dirty: $(tail -3 "$WORK/stderr")"
listed="$(cd "$WORK/out" && ls)"
[ "$(grep -c -- "-$VERSION-dirty-\|$VERSION-dirty-" <<<"$listed")" = 3 ] || fail "--dirty: the files are not marked: $listed"
grep -q "$VERSION-dirty" "$WORK/out"/winget/*.installer.yaml || fail "--dirty: the manifests are not marked"
echo "--dirty: $(echo $listed)"
git checkout -q README.md

sed -i "s/^project(KestraneOracle VERSION [0-9.]* /project(KestraneOracle VERSION 9.8.7 /" CMakeLists.txt
commit "a version with no entry"
expect_refusal "no changelog entry" "^release\.sh: CHANGELOG\.md has no entry for 9\.8\.7: add a '## 9\.8\.7' section saying what changed$" \
  ./scripts/release.sh
git reset -q --hard HEAD~1

expect_refusal "a missing tool" "^release\.sh: the tool 'wixl' is missing \(Debian package wixl\): run \./scripts/setup\.sh release$" \
  env PATH="$(without wixl)" ./scripts/release.sh

for base in http://downloads.example.org/oracle ftp://example.org "https://" "https://example.org/a b"; do
  expect_refusal "base '$base'" "^release\.sh: the base address must be an https:// address, not '" \
    ./scripts/release.sh --base "$base"
done

# Half-way: the installer's source names a value nobody gives.
sed -i 's/Version="@VERSION@"/Version="@NO_SUCH_VALUE@"/' packaging/oracle.wxs.in
commit "a broken installer source"
expect_refusal "a build that fails half-way" "^release\.sh: the step 'wxs' failed \(python3 release\.py \.\.\.\): its log is " ./scripts/release.sh
echo "refusals: ok"
