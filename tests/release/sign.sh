#!/usr/bin/env bash
# release.sh --sign with a certificate made here: the executable (in the zip and
# in the MSI) and the MSI carry signatures that verify against it; a flipped
# byte fails; the executable with its signature removed is the unsigned
# release's, byte for byte.
source "$(dirname "$0")/lib.sh"
rm -rf "$WORK"
mkdir -p "$WORK"
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj "/CN=Kestrane release test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$WORK/key.pem" -out "$WORK/cert.pem" 2>/dev/null ||
  fail "cannot make a certificate"
"$OUT/repo/scripts/release.sh" --base "$(cat "$OUT/base")" --sign "$WORK/cert.pem" "$WORK/key.pem" --out "$WORK/dist" ||
  fail "release.sh --sign failed"
msi="$(file_of "$WORK/dist" -win64.msi)"
unzip -p "$(file_of "$WORK/dist" -win64.zip)" '*/KestraneOracle.exe' >"$WORK/signed.exe"
unzip -p "$(file_of "$DIST" -win64.zip)" '*/KestraneOracle.exe' >"$WORK/unsigned.exe"
mkdir -p "$WORK/from-msi"
msiextract -C "$WORK/from-msi" "$msi" >/dev/null || fail "cannot unpack $msi"
installed="$(find "$WORK/from-msi" -name KestraneOracle.exe)"
cmp -s "$installed" "$WORK/signed.exe" || fail "the MSI holds another executable than the signed zip"

verify() { osslsigncode verify -CAfile "$WORK/cert.pem" -in "$1" >"$WORK/verify.txt" 2>&1; }
for f in "$WORK/signed.exe" "$msi"; do
  verify "$f" || fail "${f##*/} does not verify: $(tail -3 "$WORK/verify.txt" | tr '\n' ' ')"
  echo "${f##*/}: $(grep -m1 -i 'signature verification' "$WORK/verify.txt")"
  # A byte of the signed contents, well inside the file, flipped.
  cp "$f" "$WORK/flipped"
  at=$(( $(stat -c %s "$f") / 3 ))
  printf "\\x$(printf %02x $(( $(od -An -tu1 -j "$at" -N1 "$f") ^ 255 )))" |
    dd of="$WORK/flipped" bs=1 seek="$at" conv=notrunc status=none
  ! verify "$WORK/flipped" || fail "${f##*/} with byte $at flipped still verifies"
  echo "${f##*/} with byte $at flipped: $(grep -m1 -iE 'mismatch|failed' "$WORK/verify.txt")"
done
osslsigncode remove-signature -in "$WORK/signed.exe" -out "$WORK/removed.exe" >/dev/null ||
  fail "cannot remove the signature"
cmp -s "$WORK/removed.exe" "$WORK/unsigned.exe" || fail "the executable without its signature is not the unsigned one"
echo "signature removed: the unsigned release's executable, byte for byte"
[ "$(msiinfo suminfo "$msi" | sed -n 's/^Revision number (UUID): //p')" != \
  "$(msiinfo suminfo "$(file_of "$DIST" -win64.msi)" | sed -n 's/^Revision number (UUID): //p')" ] ||
  fail "the signed MSI has the unsigned one's package code"
echo "sign: ok"
