#!/usr/bin/env bash
# Builds a release from the committed tree and writes it to dist/: the portable
# zip and the per-user MSI of the Windows program, the site as a zip, their
# SHA256SUMS, and manifests for winget and Scoop. The same commit gives the same
# bytes anywhere, at any time: every time stamp is the last commit's.
#
# Usage: release.sh [--base URL] [--sign CERT KEY] [--dirty] [--out DIR]
#   --base URL       where the files will be published (https); the manifests
#                    point at URL/VERSION/FILE (default: a placeholder)
#   --sign CERT KEY  signs the executable and the MSI with osslsigncode
#                    (PEM certificate and key)
#   --dirty          builds the working tree, uncommitted changes and all; every
#                    file is then marked "-dirty"
#   --out DIR        writes to DIR instead of dist/
# Each refusal is one line on stderr, and leaves DIR as it was.
set -uo pipefail
source "$(dirname "$0")/common.sh"

PLACEHOLDER_BASE="https://example.invalid/kestrane-oracle/releases"
base="$PLACEHOLDER_BASE" cert="" key="" dirty="" out="$ROOT/dist"
while [ $# -gt 0 ]; do
  case "$1" in
    --base) [ $# -ge 2 ] || die "--base needs an address"; base="$2"; shift 2 ;;
    --sign) [ $# -ge 3 ] || die "--sign needs a certificate and a key"; cert="$2" key="$3"; shift 3 ;;
    --dirty) dirty=1; shift ;;
    --out) [ $# -ge 2 ] || die "--out needs a folder"; out="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option '$1' (see --help)" ;;
  esac
done
given="$base"
base="${base%/}"
[[ "$base" =~ ^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[^[:space:]\"\'\<\>\\]*)?$ ]] ||
  die "the base address must be an https:// address, not '$given'"
if [ -n "$cert" ]; then
  [ -r "$cert" ] || die "no certificate to read at '$cert'"
  [ -r "$key" ] || die "no key to read at '$key'"
  cert="$(realpath "$cert")" key="$(realpath "$key")"
fi

# The tools, with the Debian package of each (setup.sh's release group).
need=(git:git cmake:cmake make:make x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
      x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 clang++-14:clang-14 wasm-ld-14:lld-14
      node:nodejs wixl:wixl msibuild:msitools faketime:faketime zip:zip python3:python3 sha256sum:coreutils)
[ -n "$cert" ] && need+=(osslsigncode:osslsigncode)
for pair in "${need[@]}"; do
  command -v "${pair%%:*}" >/dev/null 2>&1 ||
    die "the tool '${pair%%:*}' is missing (Debian package ${pair#*:}): run ./scripts/setup.sh release"
done

git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1 || die "$ROOT is not a git work tree"
changes="$(git -C "$ROOT" status --porcelain --untracked-files=normal)"
mark=""
if [ -n "$changes" ]; then
  [ -n "$dirty" ] || die "the tree has uncommitted changes ('$(head -1 <<<"$changes" | cut -c4-)' and $(( $(grep -c . <<<"$changes") - 1 )) more): commit them, or give --dirty"
  mark="-dirty"
fi
version="$(sed -n 's/^project(KestraneOracle VERSION \([0-9][0-9.]*\) .*/\1/p' "$ROOT/CMakeLists.txt")"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "CMakeLists.txt's project() gives no version X.Y.Z"
grep -qE "^## ${version//./\\.}( |$)" "$ROOT/CHANGELOG.md" 2>/dev/null ||
  die "CHANGELOG.md has no entry for $version: add a '## $version' section saying what changed"

export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
SOURCE_DATE_EPOCH="$(git -C "$ROOT" log -1 --format=%ct)"
stamp="$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')"
variant=""
[ -n "$cert" ] && variant="signed"
[ -n "$mark" ] && variant="${variant:+$variant }dirty"

# Everything is made in a work folder and a stage beside the output; only a
# whole release replaces the output, in two renames at the end.
work="$ROOT/build/release"
mkdir -p "$(dirname "$out")" || die "cannot make the folder for '$out'"
out="$(realpath -m "$out")"
stage="$(mktemp -d "$(dirname "$out")/.${out##*/}.partial.XXXXXX")" || die "cannot write beside '$out'"
trap 'rm -rf "$stage" "$out.old.$$"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
rm -rf "$work"
mkdir -p "$work/src"

say "$version$mark from $(git -C "$ROOT" rev-parse --short HEAD) of $stamp UTC${variant:+ ($variant)}"
if [ -n "$mark" ]; then
  (cd "$ROOT" && git ls-files -z -co --exclude-standard | xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$work/src"
else
  git -C "$ROOT" archive --format=tar HEAD | tar -xf - -C "$work/src"
fi || die "cannot copy the tree to $work/src"

quiet() {
  local step="$1" log="$work/$1.log"
  shift
  "$@" >"$log" 2>&1 || { tail -n 30 "$log" >&2; die "the step '$step' failed (${1##*/} ${2##*/} ...): its log is $log"; }
}
say "building the executable (MinGW-w64) and the site (wasm32)"
quiet win-configure cmake -S "$work/src" -B "$work/win" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw-w64-x86_64.cmake" -DGTEST_SOURCE_DIR="$work/no-gtest"
quiet win-build cmake --build "$work/win" -j "$JOBS" --target KestraneOracle
quiet web-configure cmake -S "$work/src" -B "$work/web" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/wasm32-wasi.cmake"
quiet web-build cmake --build "$work/web" -j "$JOBS" --target web_site
exe="$work/KestraneOracle.exe"
cp "$work/win/win32/KestraneOracle.exe" "$exe"
# Signing pads the file to 8 bytes first: padded already, it gives back this
# very file when its signature is removed.
quiet align python3 "$work/src/packaging/release.py" align-exe "$exe"

# A signature with the commit's time, so a signed release is the same each time too.
sign() {
  quiet sign osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "The Kestrane D20 Oracle" \
    -time "$SOURCE_DATE_EPOCH" -in "$1" -out "$1.signed"
  mv -f "$1.signed" "$1"
}
[ -n "$cert" ] && sign "$exe"

# Same names, modes, times and order every time: zip -X keeps no owner or
# extra time fields, -D no folder entries.
zip_folder() {
  local zip="$1" dir="$2"
  find "$dir" -type d -exec chmod 755 {} + && find "$dir" -type f -exec chmod 644 {} + &&
    find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} + &&
    (cd "$(dirname "$dir")" && find "${dir##*/}" -type f | sort | zip -X -D -q -9 "$zip" -@) ||
    die "cannot zip $dir"
}
crlf() { sed 's/$/\r/' "$1" >"$2"; }

names="$(python3 "$work/src/packaging/release.py" codes "$version" "$variant")"
read -r product_code package_code <<<"$names"
win_name="KestraneOracle-$version$mark-win64"
web_name="kestrane-oracle-$version$mark-web"

say "writing $win_name.zip"
mkdir -p "$work/zip/$win_name"
cp "$exe" "$work/zip/$win_name/KestraneOracle.exe"
sed -e "s/@VERSION@/$version/g" -e "s/@MARK@/$mark/g" "$work/src/packaging/README.txt.in" >"$work/README.txt"
crlf "$work/README.txt" "$work/zip/$win_name/README.txt"
crlf "$work/src/LICENSE" "$work/zip/$win_name/LICENSE.txt"
zip_folder "$stage/$win_name.zip" "$work/zip/$win_name"

say "writing $win_name.msi (product $product_code, package $package_code)"
mkdir -p "$work/msi"
quiet wxs python3 "$work/src/packaging/release.py" wxs "$work/src/packaging/oracle.wxs.in" "$work/msi/oracle.wxs" \
  "PRODUCT_CODE=$product_code" "PACKAGE_CODE=$package_code" "VERSION=$version" "MARK=${mark:+ (dirty)}" \
  "TITLE=The Kestrane D20 Oracle" "PUBLISHER=The Kestrane D20 Oracle developers" \
  "EXE=KestraneOracle.exe" "ICON=kestrane.ico"
cp "$exe" "$work/msi/KestraneOracle.exe"
cp "$work/src/res/kestrane.ico" "$work/msi/kestrane.ico"
touch -d "@$SOURCE_DATE_EPOCH" "$work/msi/KestraneOracle.exe" "$work/msi/kestrane.ico"
# The cabinet keeps each file's time, and wixl gives every build a random
# package code and the clock's time: the
# summary is written again with the package code made from the version, and
# both run at the commit's time.
(cd "$work/msi" && quiet wixl faketime -f "$stamp" wixl -a x64 -o "$work/msi/$win_name.msi" oracle.wxs &&
  quiet summary faketime -f "$stamp" msibuild "$work/msi/$win_name.msi" \
    -s "The Kestrane D20 Oracle" "The Kestrane D20 Oracle developers" "x64;1033" "$package_code") || exit 1
[ -n "$cert" ] && sign "$work/msi/$win_name.msi"
cp "$work/msi/$win_name.msi" "$stage/"

say "writing $web_name.zip"
mkdir -p "$work/site"
cp -r "$work/web/site" "$work/site/$web_name"
zip_folder "$stage/$web_name.zip" "$work/site/$web_name"

(cd "$stage" && sha256sum "$win_name.zip" "$win_name.msi" "$web_name.zip" >SHA256SUMS) || die "cannot write SHA256SUMS"
quiet manifests python3 "$work/src/packaging/release.py" manifests "$stage" "$version" "$mark" "$base" \
  "$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} + && chmod 755 "$stage" || die "cannot finish $stage"

# The old release out, the new one in.
if [ -e "$out" ]; then mv "$out" "$out.old.$$" || die "cannot move the old '$out' aside"; fi
mv "$stage" "$out" || { mv "$out.old.$$" "$out" 2>/dev/null; die "cannot move the release to '$out'"; }
rm -rf "$out.old.$$"
[ "$base" = "$PLACEHOLDER_BASE" ] && say "the manifests point at the placeholder $base: give --base for a real release"
say "wrote ${out/#"$ROOT"\//}:"
(cd "$out" && find . -type f | sort | sed 's|^\./||' | while read -r f; do
  printf '  %8s  %s  %s\n' "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -c1-16)" "$f"; done) >&2
