#!/usr/bin/env python3
"""One program's command line against its help and its manual page: --help (and -h, the
same) and --version, every option the help names is one the program takes, every option literal in the program's
parsing sources is in the help, every help option is in the manual page's OPTIONS and the other
way round, and an unknown option is refused with a pointer to --help.

usage: cli_test.py VERSION PROGRAM PAGE.1 SOURCE..."""
import pathlib
import re
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z0-9-]*)")


def run(program, args, cwd):
    return subprocess.run([program, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)


def page_options(page_text):
    # The options the page's OPTIONS section describes, with roff's \- read as -.
    section = re.search(r"^\.SH OPTIONS\n(.*?)(?=^\.SH )", page_text, re.S | re.M)
    if not section:
        return None
    return set(OPTION.findall(section.group(1).replace("\\-", "-")))


def main():
    version, program, page, *sources = sys.argv[1:]
    name = pathlib.Path(program).name
    problems = []
    with tempfile.TemporaryDirectory() as cwd:
        shown = run(program, ["--help"], cwd)
        usage = shown.stdout.lower().startswith("usage: ")
        if shown.returncode != 0 or not usage or shown.stderr:
            problems.append(f"--help: status {shown.returncode}, stderr {shown.stderr!r}, "
                            f"stdout starting {shown.stdout[:40]!r}")
        helped = set(OPTION.findall(shown.stdout))
        short = run(program, ["-h"], cwd)
        if short.returncode != 0 or short.stdout != shown.stdout or short.stderr:
            problems.append(f"-h: status {short.returncode}, stderr {short.stderr!r}, "
                            f"stdout {'the same as' if short.stdout == shown.stdout else 'not'} "
                            f"--help's")
        for must in ("--help", "--version"):
            if must not in helped:
                problems.append(f"the help does not name {must}")

        told = run(program, ["--version"], cwd)
        if told.returncode != 0 or told.stdout != f"{name} {version}\n" or told.stderr:
            problems.append(f"--version: status {told.returncode}, printed {told.stdout!r}, "
                            f"expected {name} {version!r}")

        # Each option of the help alone: refused perhaps for a missing value or folder, but
        # never as unknown.
        for option in sorted(helped - {"--help", "--version"}):
            answer = run(program, [option], cwd)
            if "unknown option" in answer.stderr or answer.returncode < 0:
                problems.append(f"{option} is in the help but the program does not take it: "
                                f"status {answer.returncode}, {answer.stderr.strip()[:120]!r}")

        refused = run(program, ["--no-such-option"], cwd)
        if (refused.returncode != 2 or refused.stdout or "--no-such-option" not in refused.stderr
                or "--help" not in refused.stderr):
            problems.append(f"an unknown option: status {refused.returncode}, stdout "
                            f"{refused.stdout[:60]!r}, stderr {refused.stderr[:200]!r}")

    parsed = set()
    for source in sources:
        text = pathlib.Path(source).read_text()
        parsed |= set(re.findall(r'"(--?[a-z][a-z0-9-]*)"', text))
    if not parsed:
        problems.append(f"no option literal found in {sources}")
    for option in sorted(parsed - helped):
        problems.append(f"{option} is parsed but the help does not name it")

    described = page_options(pathlib.Path(page).read_text())
    if described is None:
        problems.append(f"{page} has no OPTIONS section")
    else:
        for option in sorted(helped - described):
            problems.append(f"{option} is in the help but not in the page's OPTIONS")
        for option in sorted(described - helped):
            problems.append(f"{option} is in the page's OPTIONS but not in the help")

    for p in problems:
        print(f"{name}: {p}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
