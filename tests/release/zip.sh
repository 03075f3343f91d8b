#!/usr/bin/env bash
# The portable zip: its folder holds the executable, README.txt and LICENSE.txt;
# unzipped anywhere, the executable starts and rolls.
source "$(dirname "$0")/lib.sh"
begin_wine
zip="$(file_of "$DIST" -win64.zip)"
folder="$(basename "$zip" .zip)"
listed="$(unzip -Z1 "$zip" | sort | tr '\n' ' ')"
expect_eq "the zip's files" "$listed" "$folder/KestraneOracle.exe $folder/LICENSE.txt $folder/README.txt "
mkdir -p "$WORK/unzipped"
unzip -q "$zip" -d "$WORK/unzipped" || fail "cannot unzip $zip"
readme="$WORK/unzipped/$folder/README.txt"
grep -q "$TITLE $VERSION" "$readme" || fail "README.txt does not name the version"
grep -q "SHA256SUMS" "$readme" && grep -q "Space" "$readme" || fail "README.txt says nothing of the keys or the checksum"
grep -q "^MIT License" "$WORK/unzipped/$folder/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
run_and_roll "$WORK/unzipped/$folder/KestraneOracle.exe"
echo "zip: ok"
