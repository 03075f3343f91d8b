#!/usr/bin/env python3
"""Every command the scripts run comes from a package that scripts/setup.sh
installs (a package it names, or one those depend on), or from Debian's base
system (Essential or Priority required: every Debian 12 has them). A command
that only happens to be on this machine would pass here and fail on a fresh one.

Reads the shell scripts (commands in command position, through $( ), -c
strings and wrappers such as env, nice or sudo), the CMake files (COMMAND and
find_program), the JavaScript and Python files (the programs they start), and
every absolute /usr path they name. Usage: setup_covers_commands.py SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(sys.argv[1]).resolve()
STD_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
SKIP_DIRS = {"build", "node_modules", ".git"}

RESERVED = {"if", "then", "else", "elif", "fi", "do", "done", "while", "until", "{", "}",
            "!", "time", "case", "esac", "for", "select", "in", "function", "[[", "]]"}
# Wrappers run the command that follows their options; the values are the
# options that take a separate argument, and how many plain words come
# before the command.
WRAPPERS = {
    "exec": ({"-a"}, 0), "command": (set(), 0), "env": ({"-u", "-C", "-S"}, 0),
    "nice": ({"-n"}, 0), "sudo": ({"-u", "-g"}, 0), "time": (set(), 0),
    "timeout": ({"-s", "-k"}, 1), "taskset": (set(), 1), "flock": ({"-w", "-E"}, 1),
    "setsid": (set(), 0), "xargs": ({"-I", "-n", "-P", "-d"}, 0), "nohup": (set(), 0),
    "unshare": ({"--propagation", "--setgroups"}, 0), "xvfb-run": ({"-s", "-n", "-e"}, 0),
    "run_step": (set(), 0),
}
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
ASSIGN = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)\+?=(.*)$", re.S)


def files():
    for dirpath, dirnames, filenames in os.walk(ROOT):
        dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS]
        for f in filenames:
            yield Path(dirpath) / f


def matching(src, i, open_, close):
    """Index just past the bracket that closes the one before i, quotes respected."""
    depth = 1
    while i < len(src):
        c = src[i]
        if c == "\\":
            i += 2
            continue
        if c == "'":
            i = src.index("'", i + 1) + 1
            continue
        if c == '"':
            j = i + 1
            while src[j] != '"':
                j += 2 if src[j] == "\\" else 1
            i = j + 1
            continue
        if c == open_:
            depth += 1
        elif c == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError("unbalanced " + open_)


class Lexer:
    """Shell words and operators; the code inside $( ) and backquotes is kept
    aside to be read in turn."""

    def __init__(self, src, line):
        self.src, self.i, self.line = src, 0, line
        self.toks, self.subs, self.heredocs = [], [], []

    def word(self):
        src, text, singles = self.src, "", []
        while self.i < len(src):
            c = src[self.i]
            if c in " \t\n;&|()<>":
                break
            if c == "\\":
                text += src[self.i + 1:self.i + 2]
                self.i += 2
            elif c == "'":
                j = src.index("'", self.i + 1)
                singles.append(src[self.i + 1:j])
                text += src[self.i + 1:j]
                self.i = j + 1
            elif c == '"':
                self.i += 1
                while src[self.i] != '"':
                    if src[self.i] == "\\":
                        text += src[self.i:self.i + 2]
                        self.i += 2
                    elif src[self.i] in "$`":
                        text += self.expansion()
                    else:
                        text += src[self.i]
                        self.i += 1
                self.i += 1
            elif c in "$`":
                text += self.expansion()
            else:
                text += c
                self.i += 1
        return text, singles

    def expansion(self):
        src, i = self.src, self.i
        if src.startswith("$((", i):
            self.i = matching(src, i + 3, "(", ")") + 1
        elif src.startswith("$(", i):
            self.i = matching(src, i + 2, "(", ")")
            self.subs.append((src[i + 2:self.i - 1], self.line + src.count("\n", self.i0, i)))
        elif src.startswith("${", i):
            self.i = matching(src, i + 2, "{", "}")
        elif src.startswith("$'", i):
            j = i + 2
            while src[j] != "'":
                j += 2 if src[j] == "\\" else 1
            self.i = j + 1
        elif src[i] == "`":
            j = src.index("`", i + 1)
            self.subs.append((src[i + 1:j], self.line + src.count("\n", self.i0, i)))
            self.i = j + 1
        else:
            m = re.compile(r"\$([A-Za-z_][A-Za-z0-9_]*|[@*#?$!0-9-])?").match(src, i)
            self.i = m.end()
        return src[i:self.i]

    def run(self):
        src = self.src
        self.i0 = 0
        while self.i < len(src):
            self.i0 = self.i
            c = src[self.i]
            if c == "\n":
                self.toks.append(("op", "\n", self.line))
                self.line += 1
                self.i += 1
                for delim, strip in self.heredocs:
                    while self.i < len(src):
                        end = src.find("\n", self.i)
                        end = len(src) if end < 0 else end
                        body = src[self.i:end]
                        self.i, self.line = end + 1, self.line + 1
                        if (body.lstrip("\t") if strip else body) == delim:
                            break
                self.heredocs = []
            elif c in " \t":
                self.i += 1
            elif src.startswith("\\\n", self.i):
                self.i += 2
                self.line += 1
            elif c == "#":
                end = src.find("\n", self.i)
                self.i = len(src) if end < 0 else end
            elif src.startswith("((", self.i):
                self.i = matching(src, self.i + 2, "(", ")") + 1
                self.toks.append(("word", "((arith))", self.line, []))
            elif src.startswith(("<(", ">("), self.i):
                self.toks.append(("op", "<(", self.line))
                self.i += 2
            elif re.match(r"\d*(<<<|<<-|<<|>>|>&|<&|&>>|&>|>\||<>|<|>)", src[self.i:]):
                m = re.match(r"\d*(<<<|<<-|<<|>>|>&|<&|&>>|&>|>\||<>|<|>)", src[self.i:])
                self.i += m.end()
                while self.i < len(src) and src[self.i] in " \t":
                    self.i += 1
                if src.startswith("(", self.i):
                    continue
                target, _ = self.word()
                if m.group(1) in ("<<", "<<-"):
                    self.heredocs.append((target, m.group(1) == "<<-"))
            elif src.startswith(("&&", "||", ";;", "|&"), self.i):
                self.toks.append(("op", src[self.i:self.i + 2], self.line))
                self.i += 2
            elif c in ";&|()":
                self.toks.append(("op", c, self.line))
                self.i += 1
            else:
                text, singles = self.word()
                self.toks.append(("word", text, self.line, singles))
                self.line += src.count("\n", self.i0, self.i)
        return self.toks


class Scripts:
    def __init__(self):
        self.functions, self.scalars, self.arrays, self.strings = set(), {}, {}, {}
        self.optional = set()
        self.used = []  # (command, where)

    def read(self, src, where, line=1):
        lx = Lexer(src, line)
        try:
            toks = lx.run()
        except (ValueError, IndexError) as e:
            raise SystemExit(f"{where}: cannot read the script near line {lx.line}: {e}")
        self.parse(toks, where)
        for sub, l in lx.subs:
            self.read(sub, where, l)

    def parse(self, toks, where):
        expect, wrapper, skip_words, case_state, i = True, None, 0, [], 0
        pending_code = []
        while i < len(toks):
            t = toks[i]
            if t[0] == "op":
                op = t[1]
                if case_state and case_state[-1] == "pattern":
                    if op == ")":
                        case_state[-1] = "body"
                    i += 1
                    continue
                if op == ";;" and case_state:
                    case_state[-1] = "pattern"
                expect, wrapper = True, None
                i += 1
                continue
            _, w, line, singles = t
            at = f"{where}:{line}"
            if case_state and case_state[-1] == "pattern":
                if w == "esac":
                    case_state.pop()
                    expect = False
                i += 1
                continue
            if case_state and case_state[-1] == "head":
                if w == "in":
                    case_state[-1] = "pattern"
                i += 1
                continue
            nxt = toks[i + 1] if i + 1 < len(toks) else None
            # -c CODE, with the code written here or in a variable set to it.
            if w == "-c" and nxt and nxt[0] == "word":
                if nxt[3] and nxt[1] == nxt[3][0]:
                    pending_code.append((nxt[3][0], nxt[2]))
                m = re.match(r"^\$\{?([A-Za-z_][A-Za-z0-9_]*)\}?$", nxt[1])
                if m and m.group(1) in self.strings:
                    pending_code.append(self.strings[m.group(1)])
            if not expect:
                if wrapper is not None:
                    opts, _ = WRAPPERS[wrapper]
                    if w.startswith("-"):
                        if wrapper == "command" and w == "-v" and nxt and nxt[0] == "word":
                            self.optional.add(nxt[1])
                            wrapper = None
                        elif w in opts:
                            i += 1
                        i += 1
                        continue
                    if wrapper == "env" and ASSIGN.match(w):
                        i += 1
                        continue
                    if skip_words:
                        skip_words -= 1
                        i += 1
                        continue
                    wrapper = None
                    self.command(w, at)
                    if w in WRAPPERS:
                        wrapper, skip_words = w, WRAPPERS[w][1]
                i += 1
                continue
            m = ASSIGN.match(w)
            if m:
                name, value = m.group(1), m.group(2)
                if value == "" and nxt and nxt[0] == "op" and nxt[1] == "(":
                    j = i + 2
                    words = []
                    while j < len(toks) and not (toks[j][0] == "op" and toks[j][1] == ")"):
                        if toks[j][0] == "word":
                            words.append(toks[j][1])
                        j += 1
                    if words:
                        self.arrays.setdefault(name, words[0])
                    i = j + 1
                    continue
                if singles and value == singles[0]:
                    self.strings[name] = (value, line)
                if value.startswith("/") and "$" not in value:
                    self.scalars.setdefault(name, value)
                i += 1
                continue
            if nxt and nxt[0] == "op" and nxt[1] == "(" and NAME.match(w) and w not in RESERVED:
                self.functions.add(w)
                i += 3
                expect = True
                continue
            if w == "function" and nxt:
                self.functions.add(nxt[1])
                i += 2
                continue
            if w == "case":
                case_state.append("head")
                i += 1
                continue
            if w in ("for", "select"):
                while i < len(toks) and not (toks[i][0] == "word" and toks[i][1] == "do"):
                    i += 1
                i += 1
                continue
            if w == "[[":
                while i < len(toks) and not (toks[i][0] == "word" and toks[i][1] == "]]"):
                    i += 1
                i += 1
                expect = False
                continue
            if w in RESERVED:
                expect = w not in ("fi", "done", "}", "esac")
                i += 1
                continue
            if w == "((arith))":
                expect = False
                i += 1
                continue
            m = re.match(r'^\$\{([A-Za-z_][A-Za-z0-9_]*)\[@\]', w)
            if m:
                # An array that holds a command (SUDO=(sudo)): the words after it
                # are its arguments, or the command it runs.
                first = self.arrays.get(m.group(1))
                if first:
                    self.command(first, at)
                    wrapper, skip_words = (first, WRAPPERS[first][1]) if first in WRAPPERS else (None, 0)
                expect = False
                i += 1
                continue
            self.command(w, at)
            expect = False
            if w in WRAPPERS:
                wrapper, skip_words = w, WRAPPERS[w][1]
            i += 1
        for code, line in pending_code:
            self.read(code, where, line)

    def command(self, w, at):
        if not w:
            return
        m = re.match(r"^\$\{?([A-Za-z_][A-Za-z0-9_]*)\}?$", w)
        if m:
            value = self.scalars.get(m.group(1))
            if value:
                self.used.append((value, at))
            return
        if "$" in w or "@" in w or "*" in w:
            return
        if "/" in w and not w.startswith("/"):
            return  # a script of this tree
        self.used.append((w, at))


def installed():
    out = subprocess.run(
        ["dpkg-query", "-W", "-f", "${Package}\t${db:Status-Status}\t${Essential}\t${Priority}\t"
         "${Depends}\t${Pre-Depends}\t${Provides}\n"],
        capture_output=True, text=True, check=True).stdout
    pkgs, provides = {}, {}
    for row in out.splitlines():
        name, status, essential, priority, dep, pre, prov = (row.split("\t") + [""] * 7)[:7]
        if status != "installed":
            continue
        pkgs[name.split(":")[0]] = (essential == "yes" or priority == "required", dep + "," + pre)
        for p in prov.split(","):
            p = re.sub(r"\(.*\)", "", p).strip().split(":")[0]
            if p:
                provides.setdefault(p, set()).add(name.split(":")[0])
    return pkgs, provides


def closure(names, pkgs, provides):
    seen, todo = set(), list(names)
    while todo:
        n = todo.pop()
        for real in ({n} if n in pkgs else set()) | provides.get(n, set()):
            if real in seen:
                continue
            seen.add(real)
            for alt in pkgs[real][1].split(","):
                for a in alt.split("|"):
                    a = re.sub(r"\(.*\)|\[.*\]|<.*>", "", a).strip().split(":")[0]
                    if a:
                        todo.append(a)
    return seen


def candidates(path):
    """The file's names as dpkg may know them: itself, its twin across the
    merged /usr, and the same for each link it leads through."""
    out, seen = [], set()
    while path and path not in seen:
        seen.add(path)
        out.append([path, re.sub(r"^/usr/", "/", path), "/usr" + path])
        if not os.path.islink(path):
            break
        path = os.path.normpath(os.path.join(os.path.dirname(path), os.readlink(path)))
    return out


def owners_of(paths):
    """Each path's packages, from one dpkg-query."""
    names = sorted({n for p in paths for step in candidates(p) for n in step})
    r = subprocess.run(["dpkg-query", "-S"] + names, capture_output=True, text=True)
    owned = {}
    for line in r.stdout.splitlines():
        if line.startswith("diversion "):
            continue
        pk, _, f = line.rpartition(": ")
        owned.setdefault(f.strip(), set()).update(x.strip().split(":")[0] for x in pk.split(","))
    result = {}
    for p in paths:
        result[p] = set()
        for step in candidates(p):
            found = set().union(*(owned.get(n, set()) for n in step))
            if found:
                result[p] = found
                break
    return result


def main():
    sh = Scripts()
    sources = []
    others = []
    for f in sorted(files()):
        rel = str(f.relative_to(ROOT))
        name = f.name
        try:
            text = f.read_text()
        except (UnicodeDecodeError, OSError):
            continue
        if name.endswith((".sh", ".sh.in")) or rel == ".ci/run":
            sources.append((text, rel))
        if name.endswith((".sh", ".sh.in", ".mjs", ".js", ".py", ".cmake", ".txt", ".in")) or rel == ".ci/run":
            others.append((text, rel))
    # Functions and variables first: a script sources another's.
    for text, rel in sources:
        sh.read(text, rel)
    sh.used = []
    for text, rel in sources:
        sh.read(text, rel)
    used = [(w, at) for w, at in sh.used]
    for text, rel in others:
        for n, line in enumerate(text.splitlines(), 1):
            at = f"{rel}:{n}"
            for m in re.finditer(r"(?<![\w./$@{-])(/usr/(?:s?bin|lib|libexec|src|share)/[\w.+-]+(?:/[\w.+-]+)*)", line):
                used.append((m.group(1), at))
            if rel.endswith((".mjs", ".js", ".py")):
                for m in re.finditer(r"(?:execFileSync|execFile|spawnSync|spawn|run|check_output|Popen)\(\s*\[?\s*['\"]([\w.+-]+)['\"]", line):
                    used.append((m.group(1), at))
            if rel.endswith((".cmake", ".txt")):
                for m in re.finditer(r"\bCOMMAND\s+([A-Za-z][\w.+-]*)", line):
                    used.append((m.group(1), at))
                for m in re.finditer(r"find_program\(\s*\w+\s+(?:NAMES\s+)?([\w.+-]+)", line):
                    used.append((m.group(1), at))

    builtins = set(subprocess.run(["bash", "-c", "compgen -b -k"], capture_output=True,
                                  text=True).stdout.split())
    listed = subprocess.run([str(ROOT / "scripts/setup.sh"), "--list", "test", "web", "release"],
                            capture_output=True, text=True, check=True).stdout.split()
    pkgs, provides = installed()
    from_setup = closure(listed, pkgs, provides)
    base = {p for p, (b, _) in pkgs.items() if b}
    # What the base system's packages pull in is there on every Debian too.
    base = closure(base, pkgs, provides)

    wanted = [(w, at) for w, at in used
              # A command looked up first (command -v) is used only where it is there.
              if not (w in builtins or w in sh.functions or w in RESERVED or w in sh.optional)]
    paths = {}
    for w, _ in wanted:
        if w not in paths:
            path = w if w.startswith("/") else shutil.which(w, path=STD_PATH)
            paths[w] = path if path and os.path.exists(path) else None
    owned = owners_of([p for p in paths.values() if p])
    problems, checked = [], {}
    for w, at in wanted:
        if w not in checked:
            path = paths[w]
            found = owned.get(path, set()) if path else set()
            if not path:
                verdict = "is not on this machine"
            elif not found:
                verdict = f"({path}) belongs to no Debian package"
            elif found & (from_setup | base):
                verdict = ""
            else:
                verdict = (f"({path}) comes from {', '.join(sorted(found))}, which setup.sh "
                           "does not install")
            checked[w] = verdict
        if checked[w]:
            problems.append(f"{at}: {w} {checked[w]}")
    names = sorted({w for w, v in checked.items() if v == ""})
    print(f"{len(names)} commands and paths, each from setup.sh's packages or the base system:")
    print("  " + " ".join(names))
    if problems:
        print("FAIL: commands that a fresh Debian 12 would lack after setup.sh:")
        for p in problems:
            print("  " + p)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
