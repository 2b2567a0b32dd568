#!/usr/bin/env python3
"""Checks every #include of src/ against the layer table: a folder may include only itself
and the folders below it, only the terminal includes curses and only the record manager
engine includes SQLite."""
import pathlib
import re
import sys

# folder -> folders it may include (besides itself)
ALLOWED = {
    "platform": set(),
    "fileutil": {"platform"},
    "database": {"platform", "fileutil"},
    "toolkit": {"platform", "fileutil", "database"},
    "chart": {"platform", "fileutil", "database", "toolkit"},
    "chart/output": {"platform", "fileutil", "database", "toolkit", "chart"},
    "gedcom": {"platform", "fileutil", "database"},
    "preview": {"platform"},
    "shell": {"platform", "fileutil", "database", "toolkit", "chart", "chart/output"},
    "setup": {"platform", "fileutil", "database", "toolkit", "chart", "chart/output", "gedcom"},
}
SYSTEM_ONLY = {"curses.h": "platform/terminal", "ncurses.h": "platform/terminal",
               "ncursesw/curses.h": "platform/terminal", "sqlite3.h": "platform/record_manager"}

def layer_of(rel: str) -> str:
    # the deepest table entry the path lies in
    best = ""
    for folder in ALLOWED:
        if (rel + "/").startswith(folder + "/") and len(folder) > len(best):
            best = folder
    return best

def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "src"
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".inc"}:
            continue
        rel = path.relative_to(root).as_posix()
        here = layer_of(rel)
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = re.match(r'\s*#\s*include\s*([<"])([^>"]+)[>"]', line)
            if not m:
                continue
            target = m.group(2)
            if target in SYSTEM_ONLY:
                if not rel.startswith(SYSTEM_ONLY[target] + "/"):
                    problems.append(f"{rel}:{n}: only {SYSTEM_ONLY[target]} may include <{target}>")
                continue
            if m.group(1) == "<":
                continue
            there = layer_of(target)
            if not there:
                continue
            if there != here and there not in ALLOWED[here]:
                problems.append(f"{rel}:{n}: {here} may not include {target} ({there})")
    for p in problems:
        print(p)
    return 1 if problems else 0

if __name__ == "__main__":
    sys.exit(main())
