#!/usr/bin/env python3
"""The parts of a release that scripts/release.sh writes from data: the MSI's
codes and WiX source, and the winget and Scoop manifests.

  release.py codes VERSION VARIANT
  release.py wxs TEMPLATE OUTPUT NAME=VALUE...
  release.py manifests DIST VERSION MARK BASE DATE
  release.py align-exe EXE
"""
import hashlib
import json
import os
import re
import struct
import sys
import uuid

TITLE = "The Kestrane D20 Oracle"
PUBLISHER = "The Kestrane D20 Oracle developers"
WINGET_ID = "Kestrane.D20Oracle"
WINGET_SCHEMA = "1.10.0"
SCOOP_NAME = "kestrane-oracle"
SHORT = "A yes-or-no oracle for solo story-telling and role-play, decided by a twenty-sided die."
# Every code of the installer is made from this and the version: one version,
# one MSI. Never change it, nor the upgrade code in oracle.wxs.in.
NAMESPACE = uuid.UUID("4307EEF2-EC94-4BC5-BA69-F87F3BC01AB7")
UPGRADE_CODE = "{4B60BB02-A5DC-4B9F-A627-0A13A01786C4}"


def codes(version, variant):
    """The product code (one per version) and the package code (one per
    version and kind of build: plain, signed or dirty), braced, upper case."""
    product = uuid.uuid5(NAMESPACE, "product " + version)
    package = uuid.uuid5(NAMESPACE, "package " + version + (" " + variant if variant else ""))
    return "{%s}" % str(product).upper(), "{%s}" % str(package).upper()


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def names(version, mark):
    return {
        "zip": f"KestraneOracle-{version}{mark}-win64.zip",
        "msi": f"KestraneOracle-{version}{mark}-win64.msi",
        "web": f"kestrane-oracle-{version}{mark}-web.zip",
    }


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def q(value):
    """A YAML scalar in single quotes: an all-digit hash or a date stays a string."""
    return "'" + str(value).replace("'", "''") + "'"


def manifests(dist, version, mark, base, date):
    n = names(version, mark)
    product, _ = codes(version, "")
    url = f"{base}/{version}{mark}"
    msi_hash = sha256(os.path.join(dist, n["msi"])).upper()
    zip_hash = sha256(os.path.join(dist, n["zip"]))
    head = f"# {TITLE} {version}{mark}, written by scripts/release.sh (winget manifest schema {WINGET_SCHEMA})\n"
    folder = os.path.join(dist, "winget")
    write(os.path.join(folder, f"{WINGET_ID}.yaml"), head + f"""\
# yaml-language-server: $schema=https://aka.ms/winget-manifest.version.{WINGET_SCHEMA}.schema.json
PackageIdentifier: {WINGET_ID}
PackageVersion: {q(version)}
DefaultLocale: en-US
ManifestType: version
ManifestVersion: {WINGET_SCHEMA}
""")
    write(os.path.join(folder, f"{WINGET_ID}.installer.yaml"), head + f"""\
# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer.{WINGET_SCHEMA}.schema.json
PackageIdentifier: {WINGET_ID}
PackageVersion: {q(version)}
MinimumOSVersion: 10.0.0.0
InstallerType: msi
Scope: user
InstallModes:
- interactive
- silent
- silentWithProgress
UpgradeBehavior: install
ReleaseDate: {q(date)}
Installers:
- Architecture: x64
  InstallerUrl: {url}/{n["msi"]}
  InstallerSha256: {q(msi_hash)}
  ProductCode: {q(product)}
  AppsAndFeaturesEntries:
  - DisplayName: {TITLE}
    Publisher: {PUBLISHER}
    DisplayVersion: {q(version)}
    ProductCode: {q(product)}
    UpgradeCode: {q(UPGRADE_CODE)}
ManifestType: installer
ManifestVersion: {WINGET_SCHEMA}
""")
    write(os.path.join(folder, f"{WINGET_ID}.locale.en-US.yaml"), head + f"""\
# yaml-language-server: $schema=https://aka.ms/winget-manifest.defaultLocale.{WINGET_SCHEMA}.schema.json
PackageIdentifier: {WINGET_ID}
PackageVersion: {q(version)}
PackageLocale: en-US
Publisher: {PUBLISHER}
PackageName: {TITLE}
License: MIT
ShortDescription: {SHORT}
Moniker: kestrane-oracle
Tags:
- dice
- oracle
- role-playing
ManifestType: defaultLocale
ManifestVersion: {WINGET_SCHEMA}
""")
    folder_name = n["zip"][: -len(".zip")]
    scoop = {
        "version": version + mark,
        "description": SHORT,
        "homepage": base + "/",
        "license": "MIT",
        "url": f"{url}/{n['zip']}",
        "hash": zip_hash,
        "extract_dir": folder_name,
        "shortcuts": [["KestraneOracle.exe", TITLE]],
        "checkver": {"url": base + "/", "regex": "KestraneOracle-([\\d.]+)-win64\\.zip"},
        "autoupdate": {
            "url": base + "/$version/KestraneOracle-$version-win64.zip",
            "extract_dir": "KestraneOracle-$version-win64",
            "hash": {"url": "$baseurl/SHA256SUMS"},
        },
    }
    write(os.path.join(dist, "scoop", f"{SCOOP_NAME}.json"), json.dumps(scoop, indent=4) + "\n")


def wxs(template, output, pairs):
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for pair in pairs:
        key, value = pair.split("=", 1)
        text = text.replace("@" + key + "@", value)
    left = re.search(r"@[A-Z_]+@", text)
    if left:
        sys.exit(f"release.py: {template} names a value not given: {left.group(0)}")
    write(output, text)


def pe_checksum(data, at):
    """The PE image checksum of data, the field at offset at counted as 0."""
    total = 0
    for i in range(0, len(data), 2):
        word = 0 if at <= i < at + 4 else data[i] | data[i + 1] << 8
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16)) + len(data)


def align_exe(path):
    """Pads the executable with zeros to a whole number of 8 bytes, as signing
    does before it adds the signature, and sets its checksum for that length:
    the signed executable with its signature removed is then this one, byte for
    byte, whatever length the linker gave it."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data += bytes(-len(data) % 8)
    at = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64
    struct.pack_into("<I", data, at, pe_checksum(data, at))
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) >= 3 and argv[1] == "codes":
        print(*codes(argv[2], argv[3] if len(argv) > 3 else ""))
    elif len(argv) >= 3 and argv[1] == "wxs":
        wxs(argv[2], argv[3], argv[4:])
    elif len(argv) == 7 and argv[1] == "manifests":
        manifests(*argv[2:])
    elif len(argv) == 3 and argv[1] == "align-exe":
        align_exe(argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
