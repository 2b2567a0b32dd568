#!/usr/bin/env python3
"""Checks every #include of src/ against the layer table: a folder may include only itself
and the folders below it. Inside platform/ the record manager, the terminal and the test
machine are layers of their own over the rest of platform/: the record manager knows neither
of the others, the terminal is reached only from a program's main/ folder and the test
machine only from tests. Some system headers belong to one place alone: curses to the
terminal, SQLite to the record manager, cairo and pango to render/, ICU to the import's
transliteration step, and the system call headers (unistd.h, sys/..., signal.h, ...) to
platform/ (tests may use them to make what they test). A folder may also include a few single headers of a folder beside it
(HEADERS). The link lines say the same: a library of a folder may link (DEPS of zt_library in a
CMakeLists.txt) only the libraries of the folders it may include; a test's own links
(TEST_DEPS) are the tests' business."""
import pathlib
import re
import sys

# The platform as the layers above it see it: the terminal and the test machine are left out,
# they are allowed below by the kind of file (a main, a test), not by its folder.
PLATFORM = {"platform", "platform/record_manager"}

# folder -> folders it may include (besides itself)
ALLOWED = {
    "platform": set(),
    "platform/record_manager": {"platform"},
    "platform/terminal": {"platform"},
    "platform/testing": {"platform", "platform/record_manager"},
    "fileutil": PLATFORM,
    "database": PLATFORM | {"fileutil"},
    "toolkit": PLATFORM | {"fileutil", "database"},
    "chart": PLATFORM | {"fileutil", "database", "toolkit"},
    "chart/output": PLATFORM | {"fileutil", "database", "toolkit", "chart"},
    "gedcom": PLATFORM | {"fileutil", "database"},
    "preview": PLATFORM,
    "shell": PLATFORM
    | {"fileutil", "database", "toolkit", "chart", "chart/output", "render", "preview"},
    "setup": PLATFORM | {"fileutil", "database", "toolkit", "chart", "chart/output", "gedcom"},
    "render": PLATFORM | {"fileutil", "database", "toolkit", "chart", "chart/output"},
    # zt-chart's main starts the web server with --serve, which draws through render/.
    "render/main": PLATFORM | {"fileutil", "database", "toolkit", "chart", "chart/output",
                               "render", "serve"},
    "serve": PLATFORM | {"fileutil", "database", "toolkit", "chart", "chart/output", "render"},
}

# folder -> single headers of another folder it may include: zt-chart writes a name typed in any
# script in CP437 as the import writes it (transliterated, closest letters), so that it finds
# what the import stored; nothing else of the import is render's.
HEADERS = {
    "render": {"gedcom/charset.h"},
}

# Layers any file may include when it is of the kind named.
TERMINAL = "platform/terminal"  # by a program's main() (a file in a main/ folder)
TESTING = "platform/testing"    # by a test (*_test.cpp, or a helper in a testing/ folder)

# System headers by the start of their name -> the only place (a path prefix below src/) that
# may include them.
SYSTEM_ONLY = [
    ("curses.h", "platform/terminal/"),
    ("ncurses.h", "platform/terminal/"),
    ("ncursesw/", "platform/terminal/"),
    ("sqlite3.h", "platform/record_manager/"),
    ("cairo", "render/"),
    ("pango", "render/"),
    ("unicode/", "gedcom/translit"),
    ("httplib.h", "serve/"),
    ("openssl/", "serve/"),
]

# The system's own calls (files, descriptors, signals, processes) are the platform's: the rest of
# the program reaches the machine through it. Tests may make the situations they test.
SYSTEM_CALLS = {"unistd.h", "fcntl.h", "poll.h", "signal.h", "dirent.h", "termios.h",
                "pthread.h", "sched.h", "spawn.h", "dlfcn.h", "malloc.h"}


def is_system_call_header(target: str) -> bool:
    return target in SYSTEM_CALLS or target.startswith("sys/")


INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(rel: str) -> str:
    # the deepest table entry the path lies in
    best = ""
    for folder in ALLOWED:
        if (rel + "/").startswith(folder + "/") and len(folder) > len(best):
            best = folder
    return best


def is_test(rel: str) -> bool:
    return rel.endswith("_test.cpp") or "/testing/" in "/" + rel


def is_main(rel: str) -> bool:
    return "/main/" in "/" + rel


def may_include(rel: str, here: str, there: str) -> bool:
    if there == here or there in ALLOWED.get(here, set()):
        return True
    if there == TERMINAL:
        return is_main(rel)
    if there == TESTING:
        return is_test(rel)
    return False


def check_line(rel: str, here: str, kind: str, target: str) -> str:
    for prefix, place in SYSTEM_ONLY:
        if kind == "<" and target.startswith(prefix):
            return "" if rel.startswith(place) else f"only {place} may include <{target}>"
    if kind == "<" and is_system_call_header(target):
        if rel.startswith("platform/") or is_test(rel):
            return ""
        return f"only platform/ may include <{target}>, a system call header"
    if kind == "<":
        return ""
    if target in HEADERS.get(here, set()):
        return ""
    there = layer_of(target)
    if not there or may_include(rel, here, there):
        return ""
    return f"{here or 'src'} may not include {target} ({there})"


def problems_in(root: pathlib.Path) -> list:
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".inc"}:
            continue
        rel = path.relative_to(root).as_posix()
        here = layer_of(rel)
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if m:
                problem = check_line(rel, here, m.group(1), m.group(2))
                if problem:
                    problems.append(f"{rel}:{n}: {problem}")
    return problems


LIBRARY = re.compile(r"zt_library\(\s*(\w+)\s+DIRS\s+([^)]*?)\s+DEPS\s+([^)]*)\)", re.S)


def libraries_in(root: pathlib.Path) -> dict:
    """library name -> (folder it is built from, its DEPS, the file and line that makes it)"""
    libraries = {}
    for path in sorted(root.rglob("CMakeLists.txt")):
        folder = path.parent.relative_to(root).as_posix()
        text = path.read_text(errors="replace")
        for m in LIBRARY.finditer(text):
            first_dir = m.group(2).split()[0]
            lib_folder = folder if first_dir == "." else f"{folder}/{first_dir}"
            deps = m.group(3).split("TEST_DEPS")[0].split()
            line = text.count("\n", 0, m.start()) + 1
            libraries[m.group(1)] = (lib_folder, deps, f"{path.relative_to(root).as_posix()}:{line}")
    return libraries


def link_problems_in(root: pathlib.Path) -> list:
    libraries = libraries_in(root)
    problems = []
    for name, (folder, deps, where) in libraries.items():
        here = layer_of(folder)
        for dep in deps:
            if dep not in libraries:
                continue  # a system library
            there = layer_of(libraries[dep][0])
            beside = {layer_of(h) for h in HEADERS.get(here, set())}
            if there != here and there not in ALLOWED.get(here, set()) and there not in beside:
                problems.append(f"{where}: {here} may not link {dep} ({there})")
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "src"
    problems = problems_in(root) + link_problems_in(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
