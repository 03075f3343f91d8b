#!/usr/bin/env python3
"""What a Wine prefix holds, for the installer tests; read with the prefix's
server stopped, so that its registry files are written out.

  prefix_state.py clone TEMPLATE PREFIX       a prefix of its own, from a made one
  prefix_state.py snapshot PREFIX FILE        its files and registry, as JSON
  prefix_state.py diff BEFORE AFTER           what was added, removed, changed
  prefix_state.py uninstall-entries PREFIX    entries named "The Kestrane D20 Oracle"
  prefix_state.py lnk FILE                    a shortcut's target, folder and icon
  prefix_state.py pack {CODE}                 the installer's packed form of a code
"""
import hashlib
import json
import os
import re
import shutil
import struct
import sys

TITLE = "The Kestrane D20 Oracle"
HIVES = {"system.reg": "HKLM", "user.reg": "HKCU", "userdef.reg": "HKU\\.Default"}
# Keys Wine itself rewrites whenever it starts on a screen (fonts, display
# adapters, network cards): they tell nothing of what an installer did.
WINE_CHURN = re.compile(r"^HKLM\\(HARDWARE|System\\CurrentControlSet\\(Control\\(Class|Video)|Enum)|"
                        r"Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards)|"
                        r"^HKCU\\Software\\Wine\\Fonts", re.I)


def clone(template, prefix):
    """Wine's built-in DLLs and programs, which it writes from its installation
    and never changes in a prefix, become hard links; everything else is copied."""
    for top, dirs, files in os.walk(template):
        rel = os.path.relpath(top, template)
        dest = os.path.join(prefix, rel)
        os.makedirs(dest, exist_ok=True)
        for name in dirs + files:
            src = os.path.join(top, name)
            if os.path.islink(src):
                os.symlink(os.readlink(src), os.path.join(dest, name))
                if name in dirs:
                    dirs.remove(name)
        for name in files:
            src, dst = os.path.join(top, name), os.path.join(dest, name)
            if os.path.islink(src):
                continue
            with open(src, "rb") as f:
                head = f.read(80)
            if head[64:80] == b"Wine builtin DLL":
                os.link(src, dst)
            else:
                shutil.copy2(src, dst)


def registry(prefix):
    keys = {}
    for file, hive in HIVES.items():
        path = os.path.join(prefix, file)
        if not os.path.exists(path):
            continue
        key = None
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                m = re.match(r"^\[(.*)\](?: \d+)?$", line)
                if m:
                    key = hive + "\\" + m.group(1).replace("\\\\", "\\")
                    keys.setdefault(key, {})
                    # Wine's files name a parent only if it has values of its
                    # own; the others are there all the same.
                    parent = key
                    while "\\" in parent:
                        parent = parent.rsplit("\\", 1)[0]
                        keys.setdefault(parent, {})
                elif key and line and not line.startswith(("#", ";")):
                    name, _, value = line.partition("=")
                    keys[key][name] = value
    return keys


def files(prefix):
    out = {}
    root = os.path.join(prefix, "drive_c")
    for top, dirs, names in os.walk(root):
        dirs.sort()
        for name in dirs + names:
            path = os.path.join(top, name)
            rel = "C:\\" + os.path.relpath(path, root).replace("/", "\\")
            if os.path.islink(path):
                out[rel] = "link " + os.readlink(path)
            elif os.path.isdir(path):
                out[rel] = "folder"
            else:
                with open(path, "rb") as f:
                    out[rel] = hashlib.sha256(f.read()).hexdigest()
    return out


def snapshot(prefix, file):
    with open(file, "w") as f:
        json.dump({"files": files(prefix), "registry": registry(prefix)}, f, indent=0, sort_keys=True)


def diff(before_file, after_file):
    """Lines '+ what', '- what', '~ what': files and folders, registry keys and
    values, those Wine itself churns left out."""
    with open(before_file) as f:
        a = json.load(f)
    with open(after_file) as f:
        b = json.load(f)
    lines = []
    for path in sorted(set(a["files"]) | set(b["files"])):
        x, y = a["files"].get(path), b["files"].get(path)
        kind = "folder " if "folder" in (x, y) else "file "
        if x is None:
            lines.append("+ " + kind + path)
        elif y is None:
            lines.append("- " + kind + path)
        elif x != y:
            lines.append("~ " + kind + path)
    for key in sorted(set(a["registry"]) | set(b["registry"])):
        if WINE_CHURN.search(key):
            continue
        x, y = a["registry"].get(key), b["registry"].get(key)
        if x is None:
            lines.append("+ key " + key)
            x = {}
        elif y is None:
            lines.append("- key " + key)
            continue
        for name in sorted(set(x) | set(y)):
            if name not in x:
                lines.append(f"+ value {key} {name}={y[name]}")
            elif name not in y:
                lines.append(f"- value {key} {name}")
            elif x[name] != y[name]:
                lines.append(f"~ value {key} {name}={y[name]}")
    print("\n".join(lines))


def uninstall_entries(prefix):
    """Each uninstall entry of ours, with the installer's record of its icon."""
    keys = registry(prefix)
    for key, values in sorted(keys.items()):
        if not re.search(r"\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\[^\\]+$", key):
            continue
        if values.get('"DisplayName"') != '"%s"' % TITLE:
            continue
        code = key.rsplit("\\", 1)[1]
        icon = ""
        packed = pack_guid(code)
        for k, v in keys.items():
            if k.endswith("\\Software\\Microsoft\\Installer\\Products\\" + packed) and '"ProductIcon"' in v:
                icon = unquote(v['"ProductIcon"'])
        print("\t".join([key.split("\\", 1)[0], code, unquote(values.get('"DisplayVersion"', "")),
                         unquote(values.get('"Publisher"', "")), icon]))


def unquote(value):
    value = re.sub(r'^str\(\d\):', "", value)
    return value.strip('"').replace("\\\\", "\\")


def pack_guid(code):
    """The installer's packed form of {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}."""
    g = code.strip("{}").replace("-", "")
    rev = lambda s: s[::-1]
    pairs = lambda s: "".join(s[i + 1] + s[i] for i in range(0, len(s), 2))
    return rev(g[0:8]) + rev(g[8:12]) + rev(g[12:16]) + pairs(g[16:32])


def lnk(file):
    """A shell link's target (its LinkInfo's local path), working folder and
    icon location, one a line."""
    with open(file, "rb") as f:
        data = f.read()
    if data[:4] != b"L\0\0\0":
        sys.exit(f"{file}: not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    pos = 0x4C
    if flags & 0x01:  # an item id list
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = ""
    if flags & 0x02:  # link info
        size, _, _, _, local = struct.unpack_from("<IIIII", data, pos)
        end = data.index(b"\0", pos + local)
        target = data[pos + local:end].decode("latin-1")
        pos += size
    unicode = flags & 0x80
    strings = {}
    for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "folder"), (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            width = 2 if unicode else 1
            strings[name] = data[pos:pos + count * width].decode("utf-16-le" if unicode else "latin-1").rstrip("\0 ")
            pos += count * width
    print("target " + target)
    print("folder " + strings.get("folder", ""))
    print("icon " + strings.get("icon", ""))


def main(argv):
    commands = {"clone": (clone, 2), "snapshot": (snapshot, 2), "diff": (diff, 2),
                "uninstall-entries": (uninstall_entries, 1), "lnk": (lnk, 1),
                "pack": (lambda code: print(pack_guid(code)), 1)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        sys.exit(__doc__)
    commands[argv[1]][0](*argv[2:])


if __name__ == "__main__":
    main(sys.argv)
