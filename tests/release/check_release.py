#!/usr/bin/env python3
"""What release.build wrote, read as a store and a player would: SHA256SUMS
names the three files with their digests; the winget manifests (three files)
and the Scoop manifest are valid against the schemas kept in schemas/, carry
the files' digests and point at the base address given; the MSI's codes are
the ones made from its version, the same for every build of that version,
other for the next one."""
import hashlib
import json
import os
import re
import subprocess
import sys
import zipfile

import jsonschema
import yaml

OUT = os.environ["OUT"]
SCHEMAS = os.environ.get("RELEASE_SCHEMAS") or os.path.join(os.path.dirname(__file__), "schemas")
ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "packaging"))
import release  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)
    return ok


def version_of(root):
    text = open(os.path.join(root, "CMakeLists.txt")).read()
    return re.search(r"^project\(KestraneOracle VERSION ([0-9.]+) ", text, re.M).group(1)


def sha256(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest()


def msi_table(msi, table):
    text = subprocess.run(["msiinfo", "export", msi, table], check=True, capture_output=True, text=True).stdout
    rows = [line.split("\t") for line in text.replace("\r", "").split("\n") if line]
    return rows[0], rows[3:]  # names, types and keys, then the rows


def msi_codes(msi):
    names, rows = msi_table(msi, "Property")
    props = {r[0]: r[1] for r in rows}
    summary = subprocess.run(["msiinfo", "suminfo", msi], check=True, capture_output=True, text=True).stdout
    package = re.search(r"^Revision number \(UUID\): (\S+)", summary, re.M).group(1)
    return props, package


def validate(document, schema_file, what):
    schema = json.load(open(os.path.join(SCHEMAS, schema_file)))
    validator = jsonschema.Draft7Validator(schema, format_checker=jsonschema.FormatChecker())
    errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
    for e in errors:
        check(False, f"{what}: {'/'.join(map(str, e.path)) or '(top)'}: {e.message}")
    return not errors


def check_release(dist, version, base, show_tables=False):
    names = release.names(version, "")
    print(f"== {dist} ({version})")
    sums = {}
    for line in open(os.path.join(dist, "SHA256SUMS")).read().splitlines():
        digest, name = line.split("  ", 1)
        sums[name] = digest
    check(sorted(sums) == sorted(names.values()), f"SHA256SUMS names {sorted(sums)}, not the three files")
    for name, digest in sums.items():
        path = os.path.join(dist, name)
        if check(os.path.exists(path), f"SHA256SUMS names {name}, which is not there"):
            check(sha256(path) == digest, f"SHA256SUMS: the digest of {name} is not the file's")
    msi, zip_path = os.path.join(dist, names["msi"]), os.path.join(dist, names["zip"])
    url = f"{base}/{version}"

    # The MSI: codes from the version, the upgrade code of every version.
    props, package = msi_codes(msi)
    product, want_package = release.codes(version, "")
    check(props.get("ProductCode") == product, f"ProductCode {props.get('ProductCode')}, not {product}, made from {version}")
    check(package == want_package, f"package code {package}, not {want_package}, made from {version}")
    check(props.get("UpgradeCode") == release.UPGRADE_CODE, f"UpgradeCode {props.get('UpgradeCode')}")
    check(props.get("ProductVersion") == version, f"ProductVersion {props.get('ProductVersion')}")
    _, shortcuts = msi_table(msi, "Shortcut")
    check(len(shortcuts) == 1, f"{len(shortcuts)} shortcuts in the MSI, not 1")
    if show_tables:
        tables = subprocess.run(["msiinfo", "tables", msi], check=True, capture_output=True, text=True).stdout.split()
        print(f"msiinfo tables: {' '.join(tables)}")
        for table in ("Property", "Directory", "Component", "File", "Shortcut", "Registry", "Upgrade", "LaunchCondition", "Icon"):
            print(f"--- msiinfo export {names['msi']} {table}")
            print(subprocess.run(["msiinfo", "export", msi, table], capture_output=True, text=True).stdout.replace("\r", "").rstrip())

    # winget: three files, one schema version, the MSI's digest and codes.
    folder = os.path.join(dist, "winget")
    kinds = {"version": f"{release.WINGET_ID}.yaml", "installer": f"{release.WINGET_ID}.installer.yaml",
             "defaultLocale": f"{release.WINGET_ID}.locale.en-US.yaml"}
    check(sorted(os.listdir(folder)) == sorted(kinds.values()), f"winget/ holds {sorted(os.listdir(folder))}")
    docs = {}
    for kind, file in kinds.items():
        doc = yaml.safe_load(open(os.path.join(folder, file)))
        docs[kind] = doc
        if validate(doc, f"manifest.{kind}.{release.WINGET_SCHEMA}.json", f"winget {file}"):
            print(f"winget {file}: valid against manifest.{kind}.{release.WINGET_SCHEMA}.json")
        check(doc.get("ManifestType") == kind and doc.get("ManifestVersion") == release.WINGET_SCHEMA,
              f"{file}: ManifestType {doc.get('ManifestType')}, ManifestVersion {doc.get('ManifestVersion')}")
        check(doc.get("PackageIdentifier") == release.WINGET_ID and doc.get("PackageVersion") == version,
              f"{file}: {doc.get('PackageIdentifier')} {doc.get('PackageVersion')}")
    installer = docs["installer"]["Installers"][0]
    check(installer["InstallerSha256"].lower() == sums[names["msi"]], "winget: InstallerSha256 is not the MSI's")
    check(installer["InstallerUrl"] == f"{url}/{names['msi']}", f"winget: InstallerUrl {installer['InstallerUrl']}")
    check(installer.get("ProductCode") == product, "winget: ProductCode is not the MSI's")
    check(docs["installer"].get("Scope") == "user" and docs["installer"].get("InstallerType") == "msi",
          "winget: not a per-user msi")

    # Scoop: the zip's digest, its folder, a shortcut to the executable in it.
    scoop_file = os.path.join(dist, "scoop", "kestrane-oracle.json")
    scoop = json.load(open(scoop_file))
    if validate(scoop, "scoop.schema.json", "scoop kestrane-oracle.json"):
        print("scoop kestrane-oracle.json: valid against scoop.schema.json")
    check(scoop["version"] == version, f"scoop: version {scoop['version']}")
    check(scoop["hash"] == sums[names["zip"]], "scoop: hash is not the zip's")
    check(scoop["url"] == f"{url}/{names['zip']}", f"scoop: url {scoop['url']}")
    listed = zipfile.ZipFile(zip_path).namelist()
    for target, *_ in scoop["shortcuts"]:
        check(f"{scoop['extract_dir']}/{target}" in listed, f"scoop: {scoop['extract_dir']}/{target} is not in the zip")
    return product


def main():
    base = open(os.path.join(OUT, "base")).read().strip()
    version = version_of(ROOT)
    this = check_release(os.path.join(OUT, "dist"), version, base, show_tables=True)
    nxt = check_release(os.path.join(OUT, "dist-next"), version_of(os.path.join(OUT, "repo-next")), base)
    check(this != nxt, "the next version has the same product code")
    if failures:
        sys.exit(f"{len(failures)} check(s) failed")
    print("manifests, sums and codes: ok")


main()
