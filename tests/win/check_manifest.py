#!/usr/bin/env python3
"""The manifest linked into the executable (resource 24/1, US English), parsed
as XML: a standalone UTF-8 document whose assembly holds exactly the identity
and the asInvoker request, and declares nothing else: no common-controls
dependency, no DPI awareness, no supported-OS list, no stray attribute.

Usage: check_manifest.py EXE VERSION   (VERSION: the four parts, 1.2.3.0)
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

V1 = "{urn:schemas-microsoft-com:asm.v1}"
V3 = "{urn:schemas-microsoft-com:asm.v3}"

# Each element: its tag, its attributes exactly, its children in order; the
# version is the project's, in four parts.
def expected(version):
    return (V1 + "assembly", {"manifestVersion": "1.0"}, [
        (V1 + "assemblyIdentity", {"version": version, "processorArchitecture": "amd64",
                                   "name": "Voskari.Kestrane", "type": "win32"}, []),
        (V3 + "trustInfo", {}, [
            (V3 + "security", {}, [
                (V3 + "requestedPrivileges", {}, [
                    (V3 + "requestedExecutionLevel", {"level": "asInvoker", "uiAccess": "false"}, []),
                ]),
            ]),
        ]),
    ])


def mismatches(element, expected, path=""):
    tag, attrib, children = expected
    here = path + "/" + tag
    found = []
    if element.tag != tag:
        return [f"{path}: element {element.tag}, expected {tag}"]
    if dict(element.attrib) != attrib:
        found.append(f"{here}: attributes {dict(element.attrib)}, expected {attrib}")
    for text, where in ((element.text, "inside"), (element.tail, "after")):
        if text and text.strip():
            found.append(f"{here}: text {where} it: {text.strip()!r}")
    if [c.tag for c in element] != [c[0] for c in children]:
        found.append(f"{here}: children {[c.tag for c in element]}, expected {[c[0] for c in children]}")
    else:
        for child, want in zip(element, children):
            found += mismatches(child, want, here)
    return found


def main():
    exe = sys.argv[1]
    # --raw: wrestool only knows how to unpack icons and cursors.
    data = subprocess.run(["wrestool", "-x", "--raw", "--type=24", "--name=1", "--language=1033", exe],
                          check=True, capture_output=True).stdout
    if not data:
        print("no manifest 24/1 in US English")
        return 1
    problems = []
    declaration = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    if not data.startswith(declaration):
        problems.append(f"document does not open with {declaration.decode()}")
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        print(f"not well-formed XML: {e}")
        return 1
    problems += mismatches(root, expected(sys.argv[2]))
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"manifest of {len(data)} bytes: assembly with assemblyIdentity and trustInfo (asInvoker), nothing else")
    return 0


if __name__ == "__main__":
    sys.exit(main())
