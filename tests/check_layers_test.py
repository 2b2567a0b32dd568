#!/usr/bin/env python3
"""The layer check on a scratch copy of src/: the copy as it stands passes, and each
deliberate include below is caught (or let through, where the rules allow it)."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "check_layers.py"

# (file written into the copy, its include line, the message expected; "" when it is allowed)
CASES = [
    ("platform/record_manager/x.cpp", '#include "platform/terminal/key_decoder.h"',
     "platform/record_manager may not include platform/terminal/key_decoder.h"),
    ("platform/record_manager/x.cpp", '#include "platform/testing/test_platform.h"',
     "may not include platform/testing/test_platform.h"),
    ("platform/record_manager/x_test.cpp", '#include "platform/terminal/curses_screen.h"',
     "may not include platform/terminal/curses_screen.h"),
    ("platform/x.cpp", '#include "platform/record_manager/engine.h"',
     "platform may not include platform/record_manager/engine.h"),
    ("platform/terminal/x.cpp", '#include "platform/record_manager/engine.h"',
     "platform/terminal may not include"),
    ("platform/testing/x.cpp", '#include "platform/terminal/terminal_session.h"',
     "platform/testing may not include"),
    ("platform/x.cpp", '#include "database/database.h"', "platform may not include"),
    ("toolkit/x.cpp", '#include "platform/terminal/terminal_session.h"',
     "toolkit may not include"),
    ("chart/x.cpp", '#include "platform/testing/test_platform.h"', "chart may not include"),
    ("database/x.cpp", '#include "chart/chart_rows.h"', "database may not include"),
    ("shell/x.cpp", '#include "gedcom/import.h"', "shell may not include"),
    ("chart/x.cpp", "#include <cairo.h>", "only render/ may include <cairo.h>"),
    ("chart/x.cpp", "#include <pango/pangocairo.h>", "only render/ may include"),
    ("gedcom/import.cpp", "#include <unicode/translit.h>", "only gedcom/translit"),
    ("database/x.cpp", "#include <sqlite3.h>", "only platform/record_manager/ may include"),
    ("toolkit/x.cpp", "#include <curses.h>", "only platform/terminal/ may include"),
    ("gedcom/x.cpp", "#include <unistd.h>", "only platform/ may include <unistd.h>"),
    ("render/main/x.cpp", "#include <sys/stat.h>", "only platform/ may include <sys/stat.h>"),
    ("database/x.h", "#include <signal.h>", "only platform/ may include <signal.h>"),
    ("serve/x.cpp", "#include <malloc.h>", "only platform/ may include <malloc.h>"),
    # What the rules allow.
    ("platform/x.cpp", "#include <sys/file.h>", ""),
    ("gedcom/x_test.cpp", "#include <sys/wait.h>", ""),
    ("chart/x_test.cpp", '#include "platform/testing/test_platform.h"', ""),
    ("chart/testing/x.h", '#include "platform/testing/test_platform.h"', ""),
    ("platform/testing/x.cpp", '#include "platform/record_manager/engine.h"', ""),
    ("shell/main/x.cpp", '#include "platform/terminal/terminal_session.h"', ""),
    ("database/x.cpp", '#include "platform/record_manager/engine.h"', ""),
    ("render/x.cpp", "#include <cairo.h>", ""),
    ("gedcom/transliteration.cpp", "#include <unicode/translit.h>", ""),
    # render takes the import's text conversion, and nothing else of the import.
    ("render/x.cpp", '#include "gedcom/charset.h"', ""),
    ("render/x.cpp", '#include "gedcom/import.h"', "render may not include gedcom/import.h"),
    ("chart/x.cpp", '#include "gedcom/charset.h"', "chart may not include gedcom/charset.h"),
    # The link lines.
    ("render/CMakeLists.txt", "zt_library(zt_render_more DIRS more DEPS zt_shell zt_chart)",
     "render may not link zt_shell (shell)"),
    ("chart/CMakeLists.txt", "zt_library(zt_chart_more DIRS more DEPS zt_gedcom)",
     "chart may not link zt_gedcom (gedcom)"),
    ("render/CMakeLists.txt", "zt_library(zt_render_more DIRS more DEPS zt_gedcom)", ""),
    ("shell/CMakeLists.txt", "zt_library(zt_shell_more DIRS more DEPS zt_chart TEST_DEPS zt_gedcom)",
     ""),
]


def run(root: pathlib.Path):
    p = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return p.returncode, p.stdout


def main() -> int:
    source = pathlib.Path(sys.argv[1]) / "src"
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        shutil.copytree(source, root / "src",
                        ignore=lambda d, names: [n for n in names
                                                 if "." in n and not n.endswith((".h", ".cpp", ".inc"))
                                                 and n != "CMakeLists.txt"])
        code, out = run(root)
        if code != 0:
            failures.append(f"the copy of src/ itself fails:\n{out}")
        for rel, include, expected in CASES:
            path = root / "src" / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            before = path.read_text() if path.exists() else None
            path.write_text((before or "") + include + "\n")
            code, out = run(root)
            if expected and (code == 0 or expected not in out):
                failures.append(f"{rel}: {include}: not caught (exit {code}): {out.strip()}")
            if not expected and code != 0:
                failures.append(f"{rel}: {include}: refused although allowed: {out.strip()}")
            if before is None:
                path.unlink()
            else:
                path.write_text(before)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
