#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Mutation testing of the program's sources: do the tests notice a fault?

Finds the places to change in the given source files with libclang, takes a
sample of the changes (mutants), and for each one: writes it into the file,
rebuilds the test programs that link the file's library in a build folder of
its own, runs them, and puts the file back exactly as it was. A mutant is
killed when a test program fails or runs past the time limit, survives when
they all pass, and is "not compiled" when the build fails (it counts neither
way). Prints the survivors and the score: killed / compiled.

Kinds of change: comparison operators (< <= > >= == !=), arithmetic
operators (+ - * / and their compound assignments), the condition of an if,
while or ?: negated, integer constants plus or minus one, a call statement
removed, a return removed (void) or its value replaced.

Example:  tools/mutate.py mail/Pop3Reply.cpp --sample 6 --seed 1
Needs Debian's python3-clang and libclang; not part of the test suite.
"""

import argparse
import json
import os
import random
import re
import shlex
import signal
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

try:
    import clang.cindex as cindex
except ImportError:  # a Python of its own (pyenv, venv) before Debian's
    sys.path.append("/usr/lib/python3/dist-packages")
    import clang.cindex as cindex

ROOT = Path(__file__).resolve().parent.parent
LIBCLANG_CANDIDATES = sorted(Path("/usr/lib").glob("llvm-*/lib/libclang.so.1"), reverse=True)
# Test programs with these labels are too slow or need a desktop; --tests names them when wanted.
SKIPPED_LABELS = {"soak", "e2e"}
BACKUP_FOLDER = "mutate-originals"

COMPARISON_SWAPS = {
    "<": ["<=", ">="], "<=": ["<", ">"], ">": [">=", "<="], ">=": [">", "<"],
    "==": ["!="], "!=": ["=="],
}
ARITHMETIC_SWAPS = {"+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"],
                    "+=": ["-="], "-=": ["+="], "*=": ["/="], "/=": ["*="]}
ARITHMETIC_TYPES = {
    cindex.TypeKind.BOOL, cindex.TypeKind.CHAR_S, cindex.TypeKind.CHAR_U, cindex.TypeKind.SCHAR,
    cindex.TypeKind.UCHAR, cindex.TypeKind.SHORT, cindex.TypeKind.USHORT, cindex.TypeKind.INT,
    cindex.TypeKind.UINT, cindex.TypeKind.LONG, cindex.TypeKind.ULONG, cindex.TypeKind.LONGLONG,
    cindex.TypeKind.ULONGLONG, cindex.TypeKind.FLOAT, cindex.TypeKind.DOUBLE, cindex.TypeKind.LONGDOUBLE,
    cindex.TypeKind.ENUM,
}
EMPTY_VALUES = {"{}", "std::nullopt", "nullopt", "nullptr"}
INTEGER_LITERAL = re.compile(r"^(0[xX][0-9a-fA-F']+|0[bB][01']+|[0-9][0-9']*)([uUlLzZ]*)$")


@dataclass(frozen=True)
class Mutant:
    path: str      # relative to the project root
    line: int
    kind: str
    start: int     # byte offsets of the replaced text in the file
    end: int
    replacement: str

    def Apply(self, original: bytes) -> bytes:
        return original[:self.start] + self.replacement.encode() + original[self.end:]

    def Describe(self, original: bytes) -> str:
        before = original[self.start:self.end].decode(errors="replace")
        return f"{self.path}:{self.line} {self.kind}: {Shorten(before)!r} -> {Shorten(self.replacement)!r}"


def Shorten(text: str, limit: int = 70) -> str:
    text = " ".join(text.split())
    return text if len(text) <= limit else text[:limit - 3] + "..."


# ---------------------------------------------------------------- the build

def Run(command, **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run(command, text=True, capture_output=True, **kwargs)


def EnsureConfigured(build: Path) -> None:
    """Configures the build folder when it has no Ninja build or no compile commands."""
    if (build / "build.ninja").exists() and (build / "compile_commands.json").exists():
        return
    print(f"configuring {build} ...", flush=True)
    result = Run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                  "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"])
    if result.returncode != 0:
        sys.exit(f"cmake failed:\n{result.stdout}{result.stderr}")


def CompileCommands(build: Path) -> dict:
    entries = json.loads((build / "compile_commands.json").read_text())
    return {str(Path(entry["directory"], entry["file"]).resolve()): entry for entry in entries}


def ParseArguments(entry: dict) -> list:
    """The compiler's flags for one file, without the compiler, the output and the source."""
    words = entry.get("arguments") or shlex.split(entry["command"])
    flags, skip = [], False
    for word in words[1:]:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word == "-c" or word.startswith("-M") or Path(entry["directory"], word).resolve() == Path(entry["file"]).resolve():
            continue
        else:
            flags.append(word)
    return flags


def LibraryOf(entry: dict) -> str:
    """The target whose object the file is compiled into (…/CMakeFiles/<target>.dir/…)."""
    words = entry.get("arguments") or shlex.split(entry["command"])
    output = words[words.index("-o") + 1] if "-o" in words else entry.get("output", "")
    found = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    if not found:
        sys.exit(f"cannot tell the target of {entry['file']} from its output {output!r}")
    return found.group(1)


def TestPrograms(build: Path) -> dict:
    """ctest's test programs: name -> labels."""
    result = Run(["ctest", "--show-only=json-v1"], cwd=build)
    tests = {}
    for test in json.loads(result.stdout)["tests"]:
        properties = {entry["name"]: entry["value"] for entry in test.get("properties", [])}
        tests[test["name"]] = set(properties.get("LABELS", []))
    return tests


def ExecutableTargets(build: Path) -> dict:
    """Every executable of the Ninja build: name -> its path in the build folder."""
    result = Run(["ninja", "-C", str(build), "-t", "targets", "all"])
    executables = {}
    for line in result.stdout.splitlines():
        path, _, rule = line.rpartition(": ")
        if rule.startswith("CXX_EXECUTABLE_LINKER"):
            executables[Path(path).name] = path
    return executables


def LinksLibrary(build: Path, executable: str, library: str) -> bool:
    """Whether the executable's link takes the library (the link line lists every library it needs)."""
    result = Run(["ninja", "-C", str(build), "-t", "query", executable])
    return any(Path(line.strip()).name in (f"lib{library}.a", f"lib{library}.so")
               or f"CMakeFiles/{library}.dir/" in line for line in result.stdout.splitlines())


def CoveringTests(build: Path, libraries: set, wanted: list) -> list:
    tests = TestPrograms(build)
    executables = ExecutableTargets(build)
    if wanted:
        unknown = [name for name in wanted if name not in tests]
        if unknown:
            sys.exit(f"no test program named {', '.join(unknown)}; there are {', '.join(sorted(tests))}")
        return wanted
    return [name for name, labels in sorted(tests.items())
            if not labels & SKIPPED_LABELS and name in executables
            and any(LinksLibrary(build, executables[name], library) for library in libraries)]


def Build(build: Path, targets: list, jobs: int) -> subprocess.CompletedProcess:
    return Run(["ninja", "-C", str(build), f"-j{jobs}", *targets])


def RunTest(build: Path, name: str, limit: float) -> str:
    """'passed', 'failed' or 'timed out': the test program run by ctest (its environment, its folder)."""
    process = subprocess.Popen(["ctest", "-R", f"^{re.escape(name)}$", "--output-on-failure"], cwd=build,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        return "passed" if process.wait(timeout=limit) == 0 else "failed"
    except subprocess.TimeoutExpired:
        return "timed out"
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


# ---------------------------------------------------------------- finding mutants

class MutantFinder:
    def __init__(self, path: str, text: bytes):
        self.FPath = path
        self.FText = text
        self.FAbsolute = str(ROOT / path)
        self.FMutants = []

    def Find(self, unit) -> list:
        self.Walk(unit.cursor)
        unique = {(m.start, m.end, m.replacement): m for m in self.FMutants}
        return sorted(unique.values(), key=lambda m: (m.start, m.end, m.replacement))

    def Walk(self, cursor) -> None:
        for child in cursor.get_children():
            if child.location.file is None or child.location.file.name != self.FAbsolute:
                continue
            self.Visit(child, cursor)
            self.Walk(child)

    def Visit(self, cursor, parent) -> None:
        kind = cursor.kind
        if kind in (cindex.CursorKind.BINARY_OPERATOR, cindex.CursorKind.COMPOUND_ASSIGNMENT_OPERATOR):
            self.Operator(cursor)
        elif kind in (cindex.CursorKind.IF_STMT, cindex.CursorKind.WHILE_STMT):
            self.Condition(cursor)
        elif kind == cindex.CursorKind.CONDITIONAL_OPERATOR:
            condition = next(cursor.get_children(), None)
            if condition is not None:
                self.Negate(condition.extent.start.offset, condition.extent.end.offset, "condition negated")
        elif kind == cindex.CursorKind.INTEGER_LITERAL:
            self.Constant(cursor)
        elif kind == cindex.CursorKind.RETURN_STMT:
            self.Return(cursor, parent)
        if kind == cindex.CursorKind.COMPOUND_STMT:
            for statement in cursor.get_children():
                if statement.kind in (cindex.CursorKind.CALL_EXPR, cindex.CursorKind.UNEXPOSED_EXPR) \
                        and self.IsCall(statement):
                    self.Add(statement.extent.start.offset, statement.extent.end.offset,
                             "call removed", "(void)0")

    # Each place is checked against the file's own text, so that what a macro
    # expands to (whose extent lies elsewhere) is left alone.
    def Spelled(self, start: int, end: int) -> str:
        return self.FText[start:end].decode(errors="replace")

    def Add(self, start: int, end: int, kind: str, replacement: str) -> None:
        if 0 <= start < end <= len(self.FText) and self.Spelled(start, end) != replacement:
            line = self.FText.count(b"\n", 0, start) + 1
            self.FMutants.append(Mutant(self.FPath, line, kind, start, end, replacement))

    def IsCall(self, statement) -> bool:
        node = statement
        while node.kind == cindex.CursorKind.UNEXPOSED_EXPR:
            children = list(node.get_children())
            if len(children) != 1:
                return False
            node = children[0]
        return node.kind == cindex.CursorKind.CALL_EXPR and node.spelling not in ("", "operator=")

    def Operator(self, cursor) -> None:
        children = list(cursor.get_children())
        if len(children) != 2:
            return
        left, right = children
        for token in cursor.get_tokens():
            offset = token.extent.start.offset
            if left.extent.end.offset <= offset < right.extent.start.offset:
                spelling = token.spelling
                break
        else:
            return
        if self.Spelled(offset, offset + len(spelling)) != spelling:
            return
        if spelling in COMPARISON_SWAPS:
            swaps, kind = COMPARISON_SWAPS[spelling], "comparison"
        elif spelling in ARITHMETIC_SWAPS and all(self.IsArithmetic(side) for side in children):
            swaps, kind = ARITHMETIC_SWAPS[spelling], "arithmetic"
        else:
            return
        for swap in swaps:
            self.Add(offset, offset + len(spelling), kind, swap)

    @staticmethod
    def IsArithmetic(cursor) -> bool:
        return cursor.type.get_canonical().kind in ARITHMETIC_TYPES

    def Condition(self, cursor) -> None:
        """The condition between the statement's parentheses, after an init statement; not a declaration."""
        tokens = list(cursor.get_tokens())
        if len(tokens) < 3 or tokens[1].spelling != "(":
            return  # `if constexpr`, or what a macro made
        depth, last_semicolon, close = 0, None, None
        for index, token in enumerate(tokens[1:], start=1):
            if token.spelling in ("(", "[", "{"):
                depth += 1
            elif token.spelling in (")", "]", "}"):
                depth -= 1
                if depth == 0:
                    close = index
                    break
            elif token.spelling == ";" and depth == 1:
                last_semicolon = index
        if close is None:
            return
        first = (last_semicolon or 1) + 1
        if first >= close:
            return
        start, end = tokens[first].extent.start.offset, tokens[close - 1].extent.end.offset
        declares = any(child.kind in (cindex.CursorKind.VAR_DECL, cindex.CursorKind.DECL_STMT)
                       and child.extent.start.offset >= start and child.extent.end.offset <= end
                       for child in cursor.get_children())
        if not declares:
            self.Negate(start, end, "condition negated")

    def Negate(self, start: int, end: int, kind: str) -> None:
        self.Add(start, end, kind, f"!({self.Spelled(start, end)})")

    def Constant(self, cursor) -> None:
        start, end = cursor.extent.start.offset, cursor.extent.end.offset
        found = INTEGER_LITERAL.match(self.Spelled(start, end))
        if not found:
            return
        digits, suffix = found.group(1).replace("'", ""), found.group(2)
        value = int(digits, 2 if digits[:2] in ("0b", "0B") else 8 if len(digits) > 1 and digits[0] == "0"
                    and digits[1] in "01234567" else 0)
        for changed in (value + 1, value - 1):
            if changed >= 0:
                self.Add(start, end, "constant", f"{changed}{suffix}")

    def Return(self, cursor, parent) -> None:
        start, end = cursor.extent.start.offset, cursor.extent.end.offset
        children = list(cursor.get_children())
        if not children:
            # A bare return that is not its block's last statement: removed.
            if parent is not None and parent.kind == cindex.CursorKind.COMPOUND_STMT:
                statements = list(parent.get_children())
                if statements and statements[-1] != cursor:
                    self.Add(start, end, "return removed", "(void)0")
            return
        value = children[0]
        vstart, vend = value.extent.start.offset, value.extent.end.offset
        if not self.Spelled(start, vstart).startswith("return"):
            return
        canonical = value.type.get_canonical().kind
        text = self.Spelled(vstart, vend).strip()
        if text in EMPTY_VALUES:
            return  # nothing emptier to put in its place
        if text in ("true", "false"):
            replacement = "false" if text == "true" else "true"
        elif canonical == cindex.TypeKind.BOOL:
            replacement = f"!({text})"
        elif canonical in ARITHMETIC_TYPES - {cindex.TypeKind.ENUM}:
            replacement = "1" if text == "0" else "0"
        elif canonical in (cindex.TypeKind.POINTER, cindex.TypeKind.NULLPTR):
            replacement = "nullptr"
        else:
            replacement = "{}"
        self.Add(vstart, vend, "return value replaced", replacement)


def FindMutants(path: str, commands: dict, index) -> list:
    absolute = str((ROOT / path).resolve())
    entry = commands.get(absolute)
    if entry is None:
        sys.exit(f"{path} is not compiled in this build (not in compile_commands.json)")
    text = (ROOT / path).read_bytes()
    unit = index.parse(absolute, args=ParseArguments(entry))
    errors = [d for d in unit.diagnostics if d.severity >= cindex.Diagnostic.Error]
    if errors:
        print(f"warning: libclang reports {len(errors)} errors in {path}, first: {errors[0].spelling}",
              file=sys.stderr)
    return MutantFinder(path, text).Find(unit)


# ---------------------------------------------------------------- one mutant at a time

class MutatedFile:
    """Writes a mutant into its file and puts the original back on leaving, however that happens.
    A copy of the original waits in the build folder meanwhile, for a run that was killed outright."""

    def __init__(self, build: Path, mutant: Mutant, original: bytes):
        self.FPath = ROOT / mutant.path
        self.FBackup = build / BACKUP_FOLDER / mutant.path
        self.FMutant = mutant
        self.FOriginal = original

    def __enter__(self):
        self.FBackup.parent.mkdir(parents=True, exist_ok=True)
        self.FBackup.write_bytes(self.FOriginal)
        self.FPath.write_bytes(self.FMutant.Apply(self.FOriginal))
        return self

    def __exit__(self, *exception):
        self.FPath.write_bytes(self.FOriginal)
        self.FBackup.unlink()
        return False


def RestoreLeftOvers(build: Path) -> None:
    """Puts back the originals that a killed run left in the build folder."""
    folder = build / BACKUP_FOLDER
    for backup in sorted(folder.rglob("*")) if folder.exists() else []:
        if backup.is_file():
            relative = backup.relative_to(folder)
            (ROOT / relative).write_bytes(backup.read_bytes())
            backup.unlink()
            print(f"restored {relative} from an earlier run that was stopped", file=sys.stderr)


def Judge(build: Path, mutant: Mutant, original: bytes, tests: list, limit: float, jobs: int) -> tuple:
    with MutatedFile(build, mutant, original):
        if Build(build, tests, jobs).returncode != 0:
            return "not compiled", ""
        for name in tests:
            outcome = RunTest(build, name, limit)
            if outcome == "failed":
                return "killed", name
            if outcome == "timed out":
                return "killed by time-out", name
    return "survived", ""


def RaiseOnTerminate(signum, frame):
    raise KeyboardInterrupt


def Main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="+", help="source files, relative to the project root")
    parser.add_argument("--sample", type=int, default=10, help="how many mutants to try (default 10; 0: all)")
    parser.add_argument("--seed", type=int, default=0, help="seed of the sample (default 0)")
    parser.add_argument("--build", default="build-mutate",
                        help="build folder, relative to the project root (default build-mutate; configured "
                             "when missing or without compile_commands.json)")
    parser.add_argument("--tests", default="",
                        help="comma-separated test programs to run (default: those that link the files' libraries)")
    parser.add_argument("--timeout", type=float, default=300, help="seconds a test program may run (default 300)")
    parser.add_argument("--jobs", type=int, default=2, help="build jobs (default 2)")
    parser.add_argument("--list", action="store_true", help="only list the mutants found and the test programs, build nothing")
    options = parser.parse_args()

    signal.signal(signal.SIGTERM, RaiseOnTerminate)
    build = (ROOT / options.build).resolve()
    files = [str(Path(name).resolve().relative_to(ROOT)) if Path(name).is_absolute() else name
             for name in options.files]
    if not LIBCLANG_CANDIDATES:
        sys.exit("no libclang found under /usr/lib/llvm-*/lib (Debian package libclang1-NN)")
    cindex.Config.set_library_file(str(LIBCLANG_CANDIDATES[0]))

    RestoreLeftOvers(build)
    EnsureConfigured(build)
    commands = CompileCommands(build)
    index = cindex.Index.create()
    mutants = [mutant for path in files for mutant in FindMutants(path, commands, index)]
    print(f"{len(mutants)} mutants in {', '.join(files)}")
    libraries = {LibraryOf(commands[str((ROOT / path).resolve())]) for path in files}
    tests = CoveringTests(build, libraries, [name for name in options.tests.split(",") if name])
    if not tests:
        sys.exit(f"no test program links {', '.join(sorted(libraries))}; name some with --tests")
    print(f"test programs: {', '.join(tests)}", flush=True)
    if options.list:
        originals = {path: (ROOT / path).read_bytes() for path in files}
        for mutant in mutants:
            print("  " + mutant.Describe(originals[mutant.path]))
        return 0

    print("building and running the tests on the unchanged sources ...", flush=True)
    baseline = Build(build, tests, options.jobs)
    if baseline.returncode != 0:
        sys.exit(f"the unchanged sources do not build:\n{baseline.stdout[-3000:]}")
    for name in tests:
        outcome = RunTest(build, name, options.timeout)
        if outcome != "passed":
            sys.exit(f"{name} {outcome} on the unchanged sources: fix that first")

    sample = mutants if options.sample <= 0 else random.Random(options.seed).sample(
        mutants, min(options.sample, len(mutants)))
    originals = {path: (ROOT / path).read_bytes() for path in files}
    survivors, killed, compiled, tried = [], 0, 0, 0
    try:
        for number, mutant in enumerate(sample, start=1):
            began = time.monotonic()
            description = mutant.Describe(originals[mutant.path])
            print(f"[{number}/{len(sample)}] {description}", flush=True)
            outcome, by = Judge(build, mutant, originals[mutant.path], tests, options.timeout, options.jobs)
            print(f"    {outcome}{' by ' + by if by else ''} ({time.monotonic() - began:.0f} s)", flush=True)
            tried += 1
            if outcome != "not compiled":
                compiled += 1
            if outcome.startswith("killed"):
                killed += 1
            elif outcome == "survived":
                survivors.append(description)
    except KeyboardInterrupt:
        print("stopped; the file is as it was", file=sys.stderr)
    finally:
        # The restored files are newer than their objects: build them back.
        Build(build, tests, options.jobs)

    print(f"\nsurvivors ({len(survivors)}):")
    for description in survivors:
        print("  " + description)
    score = f" ({100 * killed / compiled:.0f}%)" if compiled else ""
    print(f"score: {killed} killed / {compiled} compiled{score}; {tried - compiled} not compiled")
    return 0


if __name__ == "__main__":
    sys.exit(Main())
